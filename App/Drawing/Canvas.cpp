#include "App/Drawing/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a canvas would not fit in memory worth spending on one pet.
constexpr double maxCanvasPixels = 64e6;
// From this many rows on, Qt's raster engine splits a fill among its threads.
constexpr int threadedRows = 96;
// The share of a picture's fill that a clip to its visible pixels must stay under to pay off.
constexpr double clipWorth = 0.8;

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

void drawImageInStrips(QPainter& painter, const QRectF& target, const QImage& image, const std::optional<QRect>& visible)
{
    // The strips are cut in the painter's untransformed points, where a row of device pixels
    // is 1 / pixel ratio high, so that they meet on device rows whatever the world transform.
    const QTransform world = painter.worldTransform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QRectF covered = world.mapRect(target);
    if (!std::isfinite(covered.left()) || !std::isfinite(covered.width()) || !std::isfinite(covered.top())
        || !std::isfinite(covered.height())) {
        painter.drawImage(target, image);
        return;
    }
    int top = static_cast<int>(std::floor(covered.top() * ratio));
    int bottom = static_cast<int>(std::ceil(covered.bottom() * ratio));
    bool clipped = false;
    if (visible && !image.isNull()) {
        if (visible->isEmpty())
            return;
        // A device pixel mixes the image pixels either side of its centre, so it may show a
        // visible one from a pixel beyond. Only whole rows are left out: Qt places the picture's
        // pixels from where each run of a row starts, so a run cut short at its start would
        // sample the picture a little elsewhere.
        const double sx = target.width() / image.width(), sy = target.height() / image.height();
        const QRectF shown(target.x() + (visible->x() - 1) * sx, target.y() + (visible->y() - 1) * sy,
                           (visible->width() + 2) * sx, (visible->height() + 2) * sy);
        const QRectF around = world.mapRect(shown);
        const int first = std::max(top, static_cast<int>(std::floor(around.top() * ratio)) - 1);
        const int last = std::min(bottom, static_cast<int>(std::ceil(around.bottom() * ratio)) + 1);
        if (last <= first)
            return;
        // A clip of its own is worth its cost only where it leaves out a good part of the rows.
        if (last - first < clipWorth * (bottom - top) || bottom - top >= threadedRows) {
            clipped = last - first < bottom - top;
            top = first;
            bottom = last;
        }
    }
    const auto fill = [&](int row, int rows) {
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRectF(covered.left() - 1, row / ratio, covered.width() + 2, rows / ratio), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.drawImage(target, image);
        painter.restore();
    };
    if (!(bottom - top >= threadedRows)) {
        if (clipped)
            fill(top, bottom - top);
        else
            painter.drawImage(target, image);
        return;
    }
    for (int row = top; row < bottom; row += stripRows)
        fill(row, std::min(stripRows, bottom - row));
}

QRect visiblePixels(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.rect();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(line[first]) == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (qAlpha(line[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}   // namespace PetDrawing
