/*
 * Paints its text in one theme colour and leaves click handling to QAbstractButton, whose clicked
 * signal callers connect to.
 */
#include "App/Controls/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextButton::TextButton(Theme& theme, const QString& title, QFont font, ThemeColour colour, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_colour(colour)
{
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, with 4 spare each way: 30.5 by 14.2 gives 35 by 19.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 4, int(std::ceil(metrics.height())) + 4};
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1);
    painter.setFont(font());
    painter.setPen(m_theme.colour(m_colour));
    // Line breaks are drawn as spaces, in keeping with the one-line height of the size hint.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
