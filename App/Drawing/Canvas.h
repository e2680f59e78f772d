#pragma once

// The transparent pictures the pet's drawing renders into, shared by the body, the hand's frames
// and the frame itself.

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace PetDrawing {

// A transparent picture of points at scale pixels per point; a null image when it would be empty
// or too large to hold.
[[nodiscard]] QImage canvas(QSizeF points, double scale);
// Pixels per point of what the painter draws (1 to 4), so that layers are as sharp as the target.
[[nodiscard]] double deviceScale(const QPainter& painter);

// Rows of device pixels one fill may cover: Qt's raster engine hands a fill of 96 rows and more
// to its thread pool, which costs more in waking threads than a pet frame costs to draw.
inline constexpr int stripRows = 64;
// painter.drawImage(target, image) under the painter's transform, to the very pixels, as one fill
// per strip of stripRows rows of the device where it covers more. Given the image's visible
// pixels (visiblePixels), it leaves out the device pixels that would only blend transparency.
void drawImageInStrips(QPainter& painter, const QRectF& target, const QImage& image,
                       const std::optional<QRect>& visible = std::nullopt);
// The bounds of the pixels of a premultiplied picture that are not fully transparent (empty when
// none is); the whole picture for other formats.
[[nodiscard]] QRect visiblePixels(const QImage& image);

}   // namespace PetDrawing
