#include "App/Drawing/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a canvas would not fit in memory worth spending on one pet.
constexpr double maxCanvasPixels = 64e6;
// From this many rows on, Qt's raster engine splits a fill among its threads.
constexpr int threadedRows = 96;

}   // namespace

namespace PetDrawing {

QImage canvas(QSizeF points, double scale)
{
    const double w = std::ceil(points.width() * scale), h = std::ceil(points.height() * scale);
    if (!(w >= 1 && h >= 1) || w * h > maxCanvasPixels)
        return {};
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

double deviceScale(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    const double scale = std::sqrt(std::abs(t.determinant()));
    return std::isfinite(scale) ? std::clamp(scale, 1.0, 4.0) : 1.0;
}

void drawImageInStrips(QPainter& painter, const QRectF& target, const QImage& image)
{
    // The strips are cut in the painter's untransformed points, where a row of device pixels
    // is 1 / pixel ratio high, so that they meet on device rows whatever the world transform.
    const QTransform world = painter.worldTransform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QRectF covered = world.mapRect(target);
    const int top = static_cast<int>(std::floor(covered.top() * ratio));
    const int bottom = static_cast<int>(std::ceil(covered.bottom() * ratio));
    if (!(bottom - top >= threadedRows) || !std::isfinite(covered.left()) || !std::isfinite(covered.width())) {
        painter.drawImage(target, image);
        return;
    }
    for (int row = top; row < bottom; row += stripRows) {
        const int rows = std::min(stripRows, bottom - row);
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRectF(covered.left() - 1, row / ratio, covered.width() + 2, rows / ratio), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.drawImage(target, image);
        painter.restore();
    }
}

}   // namespace PetDrawing
