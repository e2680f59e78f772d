#pragma once

// Digits drawn in cells of one width, so that a changing number does not make its text jitter:
// the monospaced digits of levels, XP and counts.

#include <QPointF>
#include <QString>

class QFontMetricsF;
class QPainter;

namespace TabularDigits {

[[nodiscard]] double width(const QString& text, const QFontMetricsF& metrics);
// The text from a point on its baseline, in the painter's font and pen.
void draw(QPainter& painter, QPointF baseline, const QString& text, const QFontMetricsF& metrics);

}   // namespace TabularDigits
