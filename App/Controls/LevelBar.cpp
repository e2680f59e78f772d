/*
 * Draws the two texts and the bar by hand from one Level. setLevel() changes the texts at once,
 * while the fill is drawn from m_shownProgress, which the animation moves towards the new
 * progress. sizeHint() and barRect() use the same text widths and gaps, so a change to one needs
 * the matching change in the other to keep bar and texts apart.
 */
#include "App/Controls/LevelBar.h"

#include "App/Look/TabularDigits.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

void capsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, colour);
}

}   // namespace

QString LevelBar::levelText(const Level& level)
{
    return QStringLiteral("Level %1").arg(level.number());
}

QString LevelBar::xpText(const Level& level)
{
    return QStringLiteral("%1/%2 XP").arg(level.xpIntoLevel()).arg(level.xpForLevel());
}

QString LevelBar::accessibleText(const Level& level)
{
    return QStringLiteral("Level %1, %2 of %3 XP").arg(level.number()).arg(level.xpIntoLevel()).arg(level.xpForLevel());
}

double LevelBar::fillWidth(double barWidth, double progress)
{
    // On a bar 100 wide, progress 0.5 fills 50, while 0.02 fills 8 instead of 2.
    return std::max(leastFill, barWidth * progress);
}

LevelBar::LevelBar(Theme& theme, const RoundedFont& font, Level level, Layout layout, QWidget* parent)
    : QWidget(parent),
      m_theme(theme),
      m_levelFont(font.font(12, QFont::Bold)),
      m_xpFont(font.font(11, QFont::Medium)),
      m_level(level),
      m_layout(layout),
      m_shownProgress(level.progress()),
      m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(fillAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownProgress = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleText(m_level));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void LevelBar::setLevel(const Level& level)
{
    if (level == m_level)
        return;
    // Compared before m_level is overwritten; the layout is asked again only when a text, and so
    // perhaps the width, differs.
    const bool textsChanged = levelText(level) != levelText(m_level) || xpText(level) != xpText(m_level);
    m_level = level;
    setAccessibleName(accessibleText(m_level));
    if (textsChanged)
        updateGeometry();
    // Starts from what is on screen, not from the old level: if a run from 0.2 to 0.8 has reached
    // 0.5 when 0.9 arrives, the fill goes on from 0.5 to 0.9. Lower progress in a new level runs
    // it backwards.
    if (m_level.progress() != m_shownProgress) {
        m_animation->stop();
        m_animation->setStartValue(m_shownProgress);
        m_animation->setEndValue(m_level.progress());
        m_animation->start();
    }
    // Needed even without an animation: going from 50/100 to 150/300 keeps progress at 0.5 but
    // changes the text.
    update();
}

double LevelBar::levelWidth() const
{
    return std::ceil(QFontMetricsF(m_levelFont).horizontalAdvance(levelText(m_level)));
}

double LevelBar::xpWidth() const
{
    // Measured with the same helper that draws the text, so that its right end meets the widget's
    // edge.
    return std::ceil(TabularDigits::width(xpText(m_level), QFontMetricsF(m_xpFont)));
}

int LevelBar::textHeight() const
{
    return static_cast<int>(std::ceil(std::max(QFontMetricsF(m_levelFont).height(), QFontMetricsF(m_xpFont).height())));
}

QSize LevelBar::sizeHint() const
{
    const int texts = static_cast<int>(levelWidth() + xpWidth());
    if (m_layout == Layout::stacked)
        return {texts + textGap, textHeight() + stackSpacing + barHeight};
    constexpr int leastBar = 40;
    // With texts 50 and 70 wide this gives 120 + 16 + 40 = 176; barRect() then runs from 58 to 98,
    // the 40 reserved here.
    return {texts + 2 * rowSpacing + leastBar, std::max(textHeight(), barHeight)};
}

QRectF LevelBar::barRect() const
{
    if (m_layout == Layout::stacked)
        return {0, static_cast<double>(textHeight() + stackSpacing), static_cast<double>(width()), barHeight};
    const double left = levelWidth() + rowSpacing;
    const double right = width() - xpWidth() - rowSpacing;
    // In a widget narrower than its hint the right end can fall left of the left one; the width is
    // then 0, not negative.
    return {left, (height() - barHeight) / 2.0, std::max(0.0, right - left), barHeight};
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QFontMetricsF levelMetrics(m_levelFont);
    const QFontMetricsF xpMetrics(m_xpFont);
    // Texts share one line: centred on it in a row, on the top line when stacked.
    const double line = m_layout == Layout::stacked ? textHeight() / 2.0 : height() / 2.0;
    auto baseline = [line](const QFontMetricsF& m) { return line + (m.ascent() - m.descent()) / 2; };

    painter.setFont(m_levelFont);
    painter.setPen(m_theme.colour(Theme::berry));
    painter.drawText(QPointF(0, baseline(levelMetrics)), levelText(m_level));
    painter.setFont(m_xpFont);
    painter.setPen(m_theme.colour(Theme::inkSoft));
    TabularDigits::draw(painter, QPointF(width() - xpWidth(), baseline(xpMetrics)), xpText(m_level), xpMetrics);

    const QRectF bar = barRect();
    capsule(painter, bar, m_theme.colour(Theme::surface));
    // Painted after the track so that it lies on top, starting at the same left end.
    capsule(painter, QRectF(bar.topLeft(), QSizeF(fillWidth(bar.width(), m_shownProgress), bar.height())), m_theme.colour(Theme::berry));
}
