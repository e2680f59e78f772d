/*
 * Draws a whole pet tile by hand in paintEvent() and leaves clicking to QAbstractButton. The
 * rectangles for the picture zone, the badge and the heart are derived from the tile metrics and
 * the current width on each call, so a resize needs no stored layout. One number, m_selection,
 * drives the selected look: 0 is plain, 1 is selected, and a spring animation moves it between
 * them. The spring overshoots, so m_selection can briefly leave the range from 0 to 1, and the
 * painting code clamps it where that would be invalid.
 */
#include "App/Settings/PetTile.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/Symbols.h"
#include "App/Look/TabularDigits.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr double springResponse = 0.3;   // seconds
// Must stay below 1: spring() divides by the square root of 1 minus its square, which is 0 at 1.
constexpr double springDamping = 0.7;

// The picture scaled to fit inside box, centred.
QRectF fitted(QSizeF picture, const QRectF& box)
{
    // An empty rectangle on either side leaves nothing to scale. Otherwise a 200 by 100 picture in
    // an 80 by 80 box becomes 80 by 40.
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const QSizeF size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center() - QPointF(size.width(), size.height()) / 2, size};
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    const double s = std::clamp(share, 0.0, 1.0);
    const auto mix = [s](float a, float b) { return a + (b - a) * float(s); };
    // Mixes the three colour channels only, so the result is opaque whatever the alpha of the two
    // colours.
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

}   // namespace

QString PetTile::accessibilityName(const QString& name, const std::optional<Level>& level, bool selected)
{
    // With a level numbered 4 and selected, "Pip" becomes "Pip, level 4, selected".
    QString label = name;
    if (level)
        label += QStringLiteral(", level ") + QString::number(level->number());
    if (selected)
        label += QStringLiteral(", selected");
    return label;
}

QString PetTile::badgeText(const Level& level)
{
    return QStringLiteral("Lv ") + QString::number(level.number());
}

double PetTile::spring(double progress)
{
    // The oscillation dies away without landing exactly on 1, so the end is set outright and the
    // tile settles on its exact final state.
    if (progress >= 1)
        return 1;
    // The step response of an underdamped spring. omega is about 20.9 per second and damped about
    // 15, so the curve starts at 0, first reaches its peak of about 1.046 near 0.21 seconds, and
    // then swings back towards 1. t turns the animation's progress into seconds.
    const double omega = 2 * M_PI / springResponse;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    const double t = std::max(0.0, progress) * selectMs / 1000.0;
    return 1 - std::exp(-springDamping * omega * t)
                   * (std::cos(damped * t) + springDamping / std::sqrt(1 - springDamping * springDamping) * std::sin(damped * t));
}

PetTile::PetTile(Theme& theme, const RoundedFont& font, TileVariant variant, Content content, std::function<void()> choose,
                 QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_metrics(TileMetrics::of(variant)),
      m_nameFont(font.font(m_metrics.nameSize, QFont::DemiBold)), m_badgeFont(font.font(badgeSize, QFont::Bold)),
      m_emojiFont(RoundedFont::plain(m_metrics.emojiSize, QFont::Normal)), m_content(std::move(content)),
      m_spring(new QVariantAnimation(this))
{
    // Set directly, so a tile built as selected appears that way without an animation.
    m_selection = m_content.selected ? 1 : 0;
    setAccessibleName(accessibilityName());
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spring->setDuration(selectMs);
    QEasingCurve curve;
    // QEasingCurve takes a plain function pointer, so spring() cannot depend on a tile's state.
    curve.setCustomType(&PetTile::spring);
    m_spring->setEasingCurve(curve);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_selection = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, std::move(choose));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void PetTile::present(Content content)
{
    // Compares with the old content, so it must run before m_content is replaced below.
    if (content.selected != m_content.selected) {
        m_spring->stop();
        if (isVisible()) {
            // Starts from the current value, not from 0 or 1, so a change that interrupts a
            // running animation continues without a jump.
            m_spring->setStartValue(m_selection);
            m_spring->setEndValue(content.selected ? 1.0 : 0.0);
            m_spring->start();
        } else {
            // A hidden tile has no one to animate for and takes the final state at once.
            m_selection = content.selected ? 1 : 0;
        }
    }
    m_content = std::move(content);
    setAccessibleName(accessibilityName());
    update();
}

QSize PetTile::sizeHint() const
{
    return {leastWidth, heightForWidth(leastWidth)};
}

QSize PetTile::minimumSizeHint() const
{
    return sizeHint();
}

int PetTile::heightForWidth(int) const
{
    const double name = QFontMetricsF(m_nameFont).height();
    // The width plays no part: the name is a single line that paintEvent() shortens with an
    // ellipsis, so a narrow tile does not grow taller.
    return int(std::ceil(2 * m_metrics.padding + m_metrics.zoneHeight + m_metrics.spacing + name));
}

QRectF PetTile::zoneRect() const
{
    const double p = m_metrics.padding;
    return {p, p, width() - 2 * p, double(m_metrics.zoneHeight)};
}

QRectF PetTile::heartRect() const
{
    const QRectF zone = zoneRect();
    const double d = m_metrics.heartDisc;
    // Moves the disc past the zone's top right corner by heartOverhang in both directions.
    return {zone.right() - d + heartOverhang, zone.top() - heartOverhang, d, d};
}

QRectF PetTile::badgeRect() const
{
    if (!m_content.level)
        return {};
    const QFontMetricsF metrics(m_badgeFont);
    const QRectF zone = zoneRect();
    return {zone.left() + badgeInset, zone.top() + badgeInset,
            TabularDigits::width(badgeText(*m_content.level), metrics) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY};
}

bool PetTile::hitButton(const QPoint& pos) const
{
    return TileMetrics::hits(size(), pos);
}

void PetTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF card(rect());
    painter.fillPath(TileMetrics::rounded(card, m_metrics.cardRadius), m_theme.colour(Theme::surface));

    const QRectF zone = zoneRect();
    painter.fillPath(TileMetrics::rounded(zone, m_metrics.backdropRadius), m_theme.colour(Theme::wash));
    paintArt(painter, zone);
    paintBadge(painter);

    const QFontMetricsF nameMetrics(m_nameFont);
    painter.setFont(m_nameFont);
    painter.setPen(m_theme.colour(Theme::ink));
    const QRectF nameRect(m_metrics.padding, zone.bottom() + m_metrics.spacing, zone.width(), nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_content.name, Qt::ElideRight, nameRect.width()));

    // The border is drawn inside the card's edge, growing from the 1-point line to 2 points of berry.
    const double share = std::clamp(m_selection, 0.0, 1.0);
    const double lineWidth = 1 + share;
    // A pen is centred on its path, so the path moves in by half the line width and its radius
    // shrinks by as much. At share 0.5 the line is 1.5 wide and the inset 0.75, which keeps its
    // outer edge on the card's edge.
    const double half = lineWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mixed(m_theme.colour(Theme::line), m_theme.colour(Theme::berry), share), lineWidth));
    painter.drawPath(TileMetrics::rounded(card.adjusted(half, half, -half, -half), m_metrics.cardRadius - half));
    // Drawn last so that the disc lies over the border and the picture zone.
    paintHeart(painter);
}

void PetTile::paintArt(QPainter& painter, const QRectF& zone) const
{
    switch (m_content.art.kind) {
    case Art::Kind::image:
        // A picture that is absent or null is replaced by a question mark.
        if (const auto& picture = m_content.art.picture; picture && !picture->isNull()) {
            const double inset = m_metrics.pictureInset;
            painter.drawImage(fitted(QSizeF(picture->size()), zone.adjusted(inset, inset, -inset, -inset)), *picture);
        } else if (const auto mark = Symbols::named(QStringLiteral("questionmark"))) {
            Symbols::paint(painter, *mark, zone.center(), questionMarkSize, QFont::Normal, m_theme.colour(Theme::inkSoft));
        }
        break;
    case Art::Kind::emoji:
        painter.setFont(m_emojiFont);
        painter.setPen(m_theme.colour(Theme::ink));
        painter.drawText(zone, Qt::AlignCenter | Qt::TextSingleLine, m_content.art.text);
        break;
    case Art::Kind::symbol:
        // A name without a symbol leaves the zone empty.
        if (const auto symbol = Symbols::named(m_content.art.text))
            Symbols::paint(painter, *symbol, zone.center(), m_metrics.symbolSize, QFont::Medium, m_theme.colour(Theme::inkSoft));
        break;
    }
}

void PetTile::paintBadge(QPainter& painter) const
{
    if (!m_content.level)
        return;
    const QRectF badge = badgeRect();
    painter.fillPath(TileMetrics::rounded(badge, badge.height() / 2), m_theme.colour(Theme::surface));
    const QFontMetricsF metrics(m_badgeFont);
    painter.setFont(m_badgeFont);
    painter.setPen(m_theme.colour(Theme::berry));
    // Adding the ascent to the padded top gives the text's baseline.
    TabularDigits::draw(painter, QPointF(badge.left() + badgePaddingX, badge.top() + badgePaddingY + metrics.ascent()),
                        badgeText(*m_content.level), metrics);
}

void PetTile::paintHeart(QPainter& painter) const
{
    // Also covers the overshoot on deselecting, where the value dips to about -0.046.
    if (m_selection <= 0)
        return;
    const QRectF disc = heartRect();
    painter.save();
    painter.setOpacity(std::clamp(m_selection, 0.0, 1.0));
    // With the origin at the disc's centre, the scaling below grows the disc and its heart from
    // the middle instead of shifting them.
    painter.translate(disc.center());
    const double scale = heartStartScale + (1 - heartStartScale) * m_selection;
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.colour(Theme::berry));
    painter.drawEllipse(QPointF(0, 0), disc.width() / 2, disc.height() / 2);
    if (const auto heart = Symbols::named(QStringLiteral("heart.fill")))
        Symbols::paint(painter, *heart, QPointF(0, 0), m_metrics.heartSize, QFont::Bold, Qt::white);
    painter.restore();
}
