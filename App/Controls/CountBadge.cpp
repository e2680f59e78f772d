/*
 * Sizes a capsule to its number and paints both. sizeHint() and paintEvent() measure the digits in
 * the same way, so the number fits the capsule it is centred in.
 */
#include "App/Controls/CountBadge.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/TabularDigits.h"
#include "App/Look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

CountBadge::CountBadge(Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font.font(fontSize, QFont::Bold))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void CountBadge::setCount(int count, const QString& accessibleName)
{
    // Set before the early return, since the spoken text may change while the number stays the
    // same.
    setAccessibleName(accessibleName);
    if (count == m_count)
        return;
    m_count = count;
    // The hint depends on the digits, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const double text = TabularDigits::width(QString::number(m_count), metrics);
    // Digits 5 wide give 5 + 10 = 15, raised to 16; digits 11.3 wide give 12 + 10 = 22.
    return {std::max(least, int(std::ceil(text)) + 2 * sidePadding), std::max(least, int(std::ceil(metrics.height())))};
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF capsule(rect());
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, m_theme.colour(Theme::berry));
    const QString text = QString::number(m_count);
    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    const double width = TabularDigits::width(text, metrics);
    // The y is a baseline: with height 16, ascent 10 and descent 3 it is 11.5, so the text spans
    // 1.5 to 14.5, centred.
    TabularDigits::draw(painter, QPointF((capsule.width() - width) / 2, (capsule.height() + metrics.ascent() - metrics.descent()) / 2), text,
                        metrics);
}
