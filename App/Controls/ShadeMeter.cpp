/*
 * Turns a light reading into a blocked share and shows it as a filled bar, a tooltip and an
 * accessible description. setReading() refreshes the texts at once, while the bar follows through
 * m_shownShare, which the animation moves toward the new share. Painting uses only that shown
 * value, so the bar can lag behind the texts for the length of the animation.
 */
#include "App/Controls/ShadeMeter.h"

#include "App/Look/Symbols.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Whole lux, cut toward zero; a reading too large or not a number for that shows as 0.
long long whole(double value)
{
    // Casting a value outside the range of long long is undefined, so the limit sits just below
    // its maximum of about 9.22e18. 312.9 becomes 312 and -0.7 becomes 0.
    if (!std::isfinite(value) || std::fabs(value) >= 9e18)
        return 0;
    return static_cast<long long>(std::trunc(value));
}

void capsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPainterPath path;
    // Half the shorter side rounds the ends fully, whether the shape lies flat or stands upright.
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    painter.fillPath(path, colour);
}

}   // namespace

double ShadeMeter::Reading::blockedShare() const
{
    if (dark)
        return 1;
    // Written as a negation so that a room level that is not a number also counts as unknown; it
    // also keeps the division below from meeting zero.
    if (!(room > 0))
        return 0;
    // With a room of 400 lux, a reading of 60 gives 1 - 0.15 = 0.85, and one of 600 gives -0.5,
    // which ends as 0.
    const double x = 1 - lux / room;
    if (x >= 1)
        return 1;
    if (x >= 0)
        return x;
    return 0;   // brighter than the room, or not a number
}

QString ShadeMeter::Reading::helpText() const
{
    if (dark)
        return QStringLiteral("Light now %1 lux: too dark to feel a hand, so the dark counts as petting until a light comes on.").arg(whole(lux));
    return QStringLiteral("Light now %1 lux; the room is about %2 lux. Petting starts under %3% of the room's light.")
        .arg(whole(lux))
        .arg(whole(room))
        .arg(pettingPercent);
}

QString ShadeMeter::Reading::accessibleValue() const
{
    if (dark)
        return QStringLiteral("Too dark to feel a hand; the dark counts as petting");
    if (!(room > 0))
        return QStringLiteral("Learning the room's light");
    const double x = 1 - lux / room;
    // Cut, not rounded, so a share of 0.799 is spoken as 79 percent and not as the 80 of the mark.
    // A value that is not a number fails the comparison and gives 0.
    const long long percent = x >= 0 ? whole(100 * std::min(x, 1.0)) : 0;
    return QStringLiteral("%1 percent. Petting starts at %2 percent.").arg(percent).arg(std::lround(100 * markShare));
}

double ShadeMeter::fillWidth(double width, double share)
{
    // At 260 wide, a share of 0.5 fills 130, while 0.01 would fill 2.6 and is raised to 8, the
    // height of the track.
    return std::max(width * share, leastFill);
}

ShadeMeter::ShadeMeter(Theme& theme, Reading reading, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_reading(reading), m_shownShare(reading.blockedShare()), m_animation(new QVariantAnimation(this))
{
    setFixedHeight(meterHeight);
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Light blocked by your hand"));
    m_animation->setDuration(fillAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownShare = value.toDouble();
        update();
    });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    describe();
}

void ShadeMeter::setReading(const Reading& reading)
{
    const double before = m_reading.blockedShare();
    m_reading = reading;
    describe();
    // Lux and room can change without moving the share, for instance while the room is unknown.
    // The texts are already updated by then, and a running animation goes on toward the same end.
    if (reading.blockedShare() == before)
        return;
    m_animation->stop();
    if (!isVisible()) {   // nothing on screen to ease: the next showing starts at the new share
        m_shownShare = reading.blockedShare();
        update();
        return;
    }
    // Starts from the share on screen, not the previous reading's, so a change during an animation
    // does not jump.
    m_animation->setStartValue(m_shownShare);
    m_animation->setEndValue(reading.blockedShare());
    m_animation->start();
}

void ShadeMeter::describe()
{
    setToolTip(m_reading.helpText());
    setAccessibleDescription(m_reading.accessibleValue());
}

void ShadeMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // At a height of 22 the centre is at 15: the track covers 11 to 19 and the mark 8 to 22.
    const double centre = height() - centreLift;
    capsule(painter, {0, centre - trackHeight / 2, w, trackHeight}, m_theme.colour(Theme::line));
    capsule(painter, {0, centre - trackHeight / 2, fillWidth(w, m_shownShare), trackHeight}, m_theme.colour(Theme::mint));
    QColor mark = m_theme.colour(Theme::ink);
    mark.setAlphaF(0.5f);
    // Centred on the threshold: at 260 wide the mark spans 207 to 209. It is drawn after the fill
    // so that it stays visible over it.
    capsule(painter, {markShare * w - markSize.width() / 2, centre - markSize.height() / 2, markSize.width(), markSize.height()}, mark);
    if (const auto paw = Symbols::named(QStringLiteral("pawprint.fill"))) {
        const QSizeF box = paw->size * pawSize;
        // Centred 13 points above the centre line, but kept inside the meter, which cannot draw
        // beyond its own edges.
        const double top = std::max(0.0, centre - 13 - box.height() / 2);
        // Moved before scaling, so the position is in widget units; 4.5 is half of pawSize.
        painter.translate(markShare * w - 4.5, top);
        painter.scale(pawSize, pawSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.colour(Theme::inkSoft));
        painter.drawPath(paw->path);
    }
}
