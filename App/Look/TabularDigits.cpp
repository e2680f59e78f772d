/*
 * Lays text out one character at a time, each digit in a cell as wide as the font's widest digit,
 * so that measuring and drawing follow the same rule.
 */
#include "App/Look/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

double digitCell(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(d)));
    return widest;
}

}   // namespace

double TabularDigits::width(const QString& text, const QFontMetricsF& metrics)
{
    const double cell = digitCell(metrics);
    double width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

// The metrics must belong to the painter's font, or the cells will not fit the glyphs.
void TabularDigits::draw(QPainter& painter, QPointF baseline, const QString& text, const QFontMetricsF& metrics)
{
    const double cell = digitCell(metrics);
    for (const QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        const double width = c.isDigit() ? cell : advance;
        // Spare width is split evenly: a digit 6 wide in a cell of 8 starts 1 further right.
        painter.drawText(QPointF(baseline.x() + (width - advance) / 2, baseline.y()), QString(c));
        baseline.rx() += width;
    }
}
