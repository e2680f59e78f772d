#pragma once

// Small passes over a drawn picture in place of a drawing system's filters: colour controls and
// a soft drop shadow. Pictures are Format_ARGB32_Premultiplied; other formats are converted.

#include <QColor>
#include <QImage>
#include <QPointF>

namespace ImageFilters {

// Mixes each pixel with its luminance: 1 leaves it, 0 makes it grey, above 1 saturates.
void saturate(QImage& image, double amount);
// Adds amount (−1 to 1) to each channel of every covered pixel, in proportion to its cover.
void brighten(QImage& image, double amount);
// The picture over its own shadow: its coverage blurred by about radius pixels, tinted with
// colour (whose alpha scales the shadow) and moved by offset pixels.
[[nodiscard]] QImage withShadow(const QImage& image, const QColor& colour, double radius, QPointF offset);

}   // namespace ImageFilters
