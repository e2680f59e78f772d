/*
 * Draws a clickable tile: a symbol or a spinner above a wrapped title and a single line of detail.
 * present() replaces the content and brings everything that depends on it up to date, from the
 * enabled state and the animation to the accessible texts and the size. Measuring, painting and
 * accessibility all take their texts from shownTitle() and shownDetail(), so they agree.
 * heightForWidth() and paintEvent() add up the same parts from top to bottom and have to change
 * together.
 */
#include "App/Settings/AdoptTile.h"

#include "App/Controls/Spinner.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Symbols.h"
#include "App/Settings/PetTile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// titleHeight() measures and paintEvent() draws with these same flags, so the title wraps at the
// same places in both.
constexpr int titleFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

}   // namespace

QString AdoptTile::shownTitle(const Content& content)
{
    return content.importing ? QString::fromUtf8(importingTitle) : content.title;
}

QString AdoptTile::shownDetail(const Content& content)
{
    return content.importing ? QString::fromUtf8(importingDetail) : content.detail;
}

QString AdoptTile::shownSymbol(const Content& content)
{
    return content.targeted ? QStringLiteral("arrow.down.circle.fill") : content.symbol;
}

AdoptTile::AdoptTile(Theme& theme, const RoundedFont& font, TileVariant variant, Content content, std::function<void()> adopt,
                     QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_metrics(TileMetrics::of(variant)),
      m_titleFont(font.font(m_metrics.nameSize, QFont::DemiBold)), m_detailFont(font.font(m_metrics.detailSize, QFont::Normal)),
      m_spin(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes a layout ask heightForWidth(), since the title may need more lines in a narrower tile.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(Spinner::turnMs);
    // A count of -1 repeats without end, until present() stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, std::move(adopt));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    present(std::move(content));
}

void AdoptTile::present(Content content)
{
    m_content = std::move(content);
    // A disabled button emits no clicked(), so adopt cannot be called by a press during an import.
    setEnabled(!m_content.importing);
    // Starting an animation that already runs does nothing, so repeated calls during an import do
    // not make the arc jump back.
    if (m_content.importing)
        m_spin->start();
    else
        m_spin->stop();
    setAccessibleName(shownTitle(m_content));
    setAccessibleDescription(shownDetail(m_content));
    // The new title may wrap to another number of lines, which changes the height.
    updateGeometry();
    update();
}

QFont AdoptTile::detailFont(double width) const
{
    // Down in quarter points to the least share; the last size left is cut if it must be.
    QFont font = m_detailFont;
    const double least = m_metrics.detailSize * leastDetailShare;
    // With a size of 11 and a share of 0.8, for instance, the least is 8.8 and the tries run 11,
    // 10.75 and so on to 9; 8.8 itself is then set below without a test. The tiny allowance keeps
    // rounding from losing the last step when it falls right on the least size.
    for (double size = m_metrics.detailSize; size >= least - 1e-9; size -= 0.25) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(shownDetail(m_content)) <= width)
            return font;
    }
    font.setPointSizeF(least);
    return font;
}

double AdoptTile::titleHeight(double width) const
{
    // The width is held to at least 1 because a tile narrower than its padding would give a
    // negative one. The great height leaves the wrapped text free to grow downwards.
    return QFontMetricsF(m_titleFont).boundingRect(QRectF(0, 0, std::max(1.0, width), 100000), titleFlags, shownTitle(m_content)).height();
}

QSize AdoptTile::sizeHint() const
{
    return {PetTile::leastWidth, heightForWidth(PetTile::leastWidth)};
}

QSize AdoptTile::minimumSizeHint() const
{
    return sizeHint();
}

int AdoptTile::heightForWidth(int width) const
{
    const double inner = width - 2.0 * m_metrics.padding;
    // The detail counts with its full-size line height even when it is drawn smaller, so its
    // length never changes the tile's height. Rounding up keeps a fraction of a pixel from being
    // cut off.
    return int(std::ceil(2 * m_metrics.padding + m_metrics.zoneHeight + m_metrics.spacing + titleHeight(inner) + textSpacing
                         + QFontMetricsF(m_detailFont).height()));
}

bool AdoptTile::hitButton(const QPoint& pos) const
{
    return TileMetrics::hits(size(), pos);
}

void AdoptTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF card(rect());
    const bool targeted = m_content.targeted;
    if (targeted)
        painter.fillPath(TileMetrics::rounded(card, m_metrics.cardRadius), m_theme.colour(Theme::wash));
    QPen border(targeted ? m_theme.colour(Theme::berry) : m_theme.colour(Theme::inkSoft, 0.5), dashWidth, Qt::CustomDashLine,
                Qt::FlatCap, Qt::MiterJoin);
    border.setDashPattern({dash / dashWidth, gap / dashWidth});   // in units of the pen's width
    border.setDashOffset(0);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the pen's width and the corner
    // radius shrinks by as much; the outer edge of the dashes then follows the card's own edge.
    const double half = dashWidth / 2;
    painter.drawPath(TileMetrics::rounded(card.adjusted(half, half, -half, -half), m_metrics.cardRadius - half));

    // The platform's disabled look: the label dimmed while it takes no clicks.
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const double p = m_metrics.padding;
    const QRectF zone(p, p, width() - 2 * p, m_metrics.zoneHeight);
    // An import shows the spinner even when the tile is targeted. A symbol name that
    // Symbols::named() does not find leaves the zone empty, but it keeps its height.
    if (m_content.importing) {
        Spinner::paintArc(painter, zone.center(), m_spin->currentValue().toDouble(), m_theme.colour(Theme::inkSoft));
    } else if (const auto symbol = Symbols::named(shownSymbol(m_content))) {
        Symbols::paint(painter, *symbol, zone.center(), m_metrics.symbolSize, QFont::Normal, m_theme.colour(Theme::berry));
    }

    const double titleTop = zone.bottom() + m_metrics.spacing;
    // Measured at the width that heightForWidth() uses, the tile's width less the padding on both
    // sides, so the title fits the room reserved for it.
    const double titleBottom = titleTop + titleHeight(zone.width());
    painter.setFont(m_titleFont);
    painter.setPen(m_theme.colour(Theme::ink));
    painter.drawText(QRectF(zone.left(), titleTop, zone.width(), titleBottom - titleTop), titleFlags, shownTitle(m_content));

    const QFont detail = detailFont(zone.width());
    const QFontMetricsF metrics(detail);
    painter.setFont(detail);
    painter.setPen(m_theme.colour(Theme::inkSoft));
    // The box keeps the full-size line height, so a smaller detail sits centred in it. Text too
    // wide even at the least size ends in an ellipsis.
    painter.drawText(QRectF(zone.left(), titleBottom + textSpacing, zone.width(), QFontMetricsF(m_detailFont).height()),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(shownDetail(m_content), Qt::ElideRight, zone.width()));
}
