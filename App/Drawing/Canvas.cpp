#include "App/Drawing/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a canvas would not fit in memory worth spending on one pet.
constexpr double maxCanvasPixels = 64e6;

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

}   // namespace PetDrawing
