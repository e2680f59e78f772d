#include "App/Drawing/HandFrames.h"

#include "App/Drawing/Canvas.h"
#include "App/Drawing/ImageFilters.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr double shadowAlpha = 0.28;
constexpr double shadowRadius = 3;   // points
constexpr double shadowDrop = 2;     // points downwards

}   // namespace

QImage HandFrames::shadowed(const QImage& picture, QSize pixels, double scale)
{
    for (const Entry& e : m_kept)
        if (e.source == picture.cacheKey() && e.pixels == pixels && e.scale == scale)
            return e.image;
    if (pixels.isEmpty() || picture.isNull())
        return {};
    const QSizeF points = QSizeF(pixels) / scale;
    QImage layer = PetDrawing::canvas(points + QSizeF(2 * margin, 2 * margin), scale);
    if (layer.isNull())
        return {};
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(margin, margin), points), picture);
    }
    QColor shadow(Qt::black);
    shadow.setAlphaF(shadowAlpha);
    QImage image = ImageFilters::withShadow(layer, shadow, shadowRadius * scale, QPointF(0, shadowDrop * scale));
    m_kept.push_front({picture.cacheKey(), pixels, scale, image});
    if (m_kept.size() > capacity)
        m_kept.pop_back();
    return image;
}

QImage HandFrames::crossFade(const QImage& from, const QImage& to, double f)
{
    if (f <= 0.001 || from.size() != to.size() || from.format() != QImage::Format_ARGB32_Premultiplied
        || to.format() != QImage::Format_ARGB32_Premultiplied)
        return from;
    QImage mixed(from.size(), QImage::Format_ARGB32_Premultiplied);
    if (mixed.isNull())
        return from;
    mixed.setDevicePixelRatio(from.devicePixelRatio());
    const int a = static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * 256));
    for (int y = 0; y < from.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        const auto* t = reinterpret_cast<const QRgb*>(to.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mixed.scanLine(y));
        for (int x = 0; x < from.width(); ++x) {
            // Per channel, 8 bits each: (256 − a) × s + a × t, over 256; never above 255.
            QRgb r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c = (((s[x] >> shift) & 0xff) * (256 - a) + ((t[x] >> shift) & 0xff) * a) >> 8;
                r |= static_cast<QRgb>(std::min(c, 255)) << shift;
            }
            out[x] = r;
        }
    }
    return mixed;
}
