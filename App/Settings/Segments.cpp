/*
 * Lays out, draws and handles clicks on a row of titles with a pill behind the selected one.
 * Geometry is computed from the font and the titles by segmentRect(), which serves hit testing,
 * painting, the size hint and the pill's target alike. The selection changes at once, while m_pill
 * follows through the animation, so the two differ during a slide. Only a click emits `chosen`; a
 * call to setSelected() moves the pill silently.
 */
#include "App/Settings/Segments.h"

#include "App/Look/RoundedFont.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const QColor shadowColour = QColor::fromRgbF(0.45f, 0.25f, 0.15f);

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

}   // namespace

// With no titles the upper bound becomes max(0, 1) - 1 = 0, so the clamp's range stays valid and
// the selection is 0. The font and titles are declared before the selection and are ready when
// segmentRect() first places the pill.
Segments::Segments(Theme& theme, const RoundedFont& font, QStringList titles, int selected, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font.font(12, QFont::DemiBold)), m_titles(std::move(titles)),
      m_selected(std::clamp(selected, 0, int(std::max<qsizetype>(m_titles.size(), 1)) - 1)), m_slide(new QVariantAnimation(this))
{
    m_pill = segmentRect(m_selected);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pill = value.toRectF();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_titles.value(m_selected));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

double Segments::segmentWidth(int index) const
{
    // Rounding up keeps segment edges on whole points. A title 30.4 wide gives 31 + 20 = 51, so
    // the first segment starts at 3 and the second at 3 + 51 + 2 = 56. An index outside the titles
    // measures an empty text.
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_titles.value(index))) + 2 * labelPaddingX;
}

QRectF Segments::segmentRect(int index) const
{
    double left = padding;
    for (int i = 0; i < index; ++i)
        left += segmentWidth(i) + spacing;
    const double height = std::ceil(QFontMetricsF(m_font).height()) + 2 * labelPaddingY;
    return {left, double(padding), segmentWidth(index), height};
}

QRectF Segments::pillRect() const
{
    return m_pill;
}

QSize Segments::sizeHint() const
{
    if (m_titles.isEmpty())
        return {2 * padding, 2 * padding};
    const QRectF last = segmentRect(int(m_titles.size()) - 1);
    return {int(std::ceil(last.right())) + padding, int(std::ceil(last.bottom())) + padding};
}

void Segments::setSelected(int index)
{
    // Choosing the current segment again stops here too, so a slide already heading there is not
    // restarted.
    if (index < 0 || index >= m_titles.size() || index == m_selected)
        return;
    m_selected = index;
    setAccessibleName(m_titles.value(m_selected));
    m_slide->stop();
    // Starts from where the pill is now, not from the old segment, so a choice made during a slide
    // does not make the pill jump.
    m_slide->setStartValue(m_pill);
    m_slide->setEndValue(segmentRect(index));
    m_slide->start();
    update();
}

void Segments::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The gaps between segments and the outer padding belong to no segment; a click there, or on
    // the selected one, changes nothing.
    for (int i = 0; i < m_titles.size(); ++i)
        if (segmentRect(i).contains(event->position()) && i != m_selected) {
            // The selection is stored before the signal goes out, so a receiver that asks
            // selected() gets the new index.
            setSelected(i);
            Q_EMIT chosen(i);
            return;
        }
}

void Segments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(capsule(QRectF(rect())), m_theme.colour(Theme::wash, backOpacity));
    // The pill's shadow: radius 3, one point down, softened by a few widening layers.
    for (int layer = 3; layer >= 1; --layer) {
        QColor shade = shadowColour;
        // Three layers share the opacity, about 0.047 each. Where all three overlap they add up to
        // roughly 0.13, and towards the rim fewer layers lie on top of each other, which fades the
        // edge.
        shade.setAlphaF(float(shadowOpacity / 3));
        // The layers grow the pill by 1.5, 1 and 0.5 points on each side, the widest drawn first.
        painter.fillPath(capsule(m_pill.translated(0, 1).adjusted(-layer / 2.0, -layer / 2.0, layer / 2.0, layer / 2.0)), shade);
    }
    painter.fillPath(capsule(m_pill), m_theme.colour(Theme::surface));
    painter.setFont(m_font);
    for (int i = 0; i < m_titles.size(); ++i) {
        // Label colours follow the selection, not the sliding pill, so they switch as soon as a
        // segment is chosen.
        painter.setPen(m_theme.colour(i == m_selected ? Theme::berry : Theme::inkSoft));
        painter.drawText(segmentRect(i), Qt::AlignCenter | Qt::TextSingleLine, m_titles[i]);
    }
}
