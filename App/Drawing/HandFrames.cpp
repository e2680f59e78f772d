/*
 * Prepares hand pictures with their shadows and mixes neighbouring ones, keeping the results so
 * that repeated frames cost little more than a lookup. A picture goes through shadowed first, two
 * such results may then go through crossFaded, and visible answers for what either of them
 * returned while it is still kept. Pictures are recognised by their cache key, not by comparing
 * pixels.
 */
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
    // A hit does not move the entry to the front, so what drops out at capacity is the entry made
    // longest ago, not the one used least recently.
    for (const Entry& e : m_kept)
        if (e.source == picture.cacheKey() && e.pixels == pixels && e.scale == scale)
            return e.image;
    if (pixels.isEmpty() || picture.isNull())
        return {};
    // The margin is added in points: 100 × 80 pixels at scale 2 are 50 × 40 points, which makes a
    // layer of 66 × 56 points, or 132 × 112 pixels.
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
    m_kept.push_front({picture.cacheKey(), pixels, scale, image, PetDrawing::visiblePixels(image)});
    if (m_kept.size() > capacity)
        m_kept.pop_back();
    return image;
}

QImage HandFrames::crossFade(const QImage& from, const QImage& to, double f)
{
    QImage mixed;
    return mix(from, to, f, mixed) ? mixed : from;
}

QImage HandFrames::crossFaded(const QImage& from, const QImage& to, double f)
{
    // Compared as a weight in 256ths, so presses too close to give different pixels share one mix.
    const int a = weight(f);
    if (m_mix.from == from.cacheKey() && m_mix.to == to.cacheKey() && m_mix.weight == a && !m_mix.image.isNull())
        return m_mix.image;
    // The last mix's pixels are reused when no frame still holds them, so a press allocates nothing.
    if (!mix(from, to, f, m_mix.image)) {
        m_mix = {};
        return from;
    }
    m_mix.from = from.cacheKey();
    m_mix.to = to.cacheKey();
    m_mix.weight = a;
    // A mix shows wherever either frame does, and nowhere else.
    const std::optional<QRect> first = visible(from), second = visible(to);
    // If the bounds of either frame are unknown, the whole picture counts as visible; a smaller
    // guess could leave out pixels that show.
    m_mix.visible = first && second ? *first | *second : m_mix.image.rect();
    return m_mix.image;
}

std::optional<QRect> HandFrames::visible(const QImage& picture) const
{
    const qint64 key = picture.cacheKey();
    if (!m_mix.image.isNull() && m_mix.image.cacheKey() == key)
        return m_mix.visible;
    for (const Entry& e : m_kept)
        if (e.image.cacheKey() == key)
            return e.visible;
    return std::nullopt;
}

int HandFrames::weight(double f)
{
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * 256));
}

bool HandFrames::mix(const QImage& from, const QImage& to, double f, QImage& mixed)
{
    if (f <= 0.001 || from.size() != to.size() || from.format() != QImage::Format_ARGB32_Premultiplied
        || to.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Pixels that someone else still holds are not written to: a new picture is made, and the one
    // handed out earlier stays as it was.
    if (mixed.size() != from.size() || mixed.format() != QImage::Format_ARGB32_Premultiplied || !mixed.isDetached())
        mixed = QImage(from.size(), QImage::Format_ARGB32_Premultiplied);
    if (mixed.isNull())
        return false;
    mixed.setDevicePixelRatio(from.devicePixelRatio());
    const quint32 a = static_cast<quint32>(weight(f));
    const quint32 b = 256 - a;
    const int width = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const auto* s = reinterpret_cast<const quint32*>(from.constScanLine(y));
        const auto* t = reinterpret_cast<const quint32*>(to.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(mixed.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Per 8-bit channel (b × s + a × t) / 256, two channels to a 32-bit word: a channel's
            // sum is at most 255 × 256, so it never carries into its neighbour nor exceeds 255.
            const quint32 redBlue = ((s[x] & 0x00ff00ffu) * b + (t[x] & 0x00ff00ffu) * a) >> 8;
            // Alpha and green are shifted down before multiplying, so their products already sit
            // in the upper bytes where they belong and need no shift back. With a = 64, a channel
            // of 200 mixed with one of 100 gives (200 × 192 + 100 × 64) / 256 = 175.
            const quint32 alphaGreen = ((s[x] >> 8) & 0x00ff00ffu) * b + ((t[x] >> 8) & 0x00ff00ffu) * a;
            out[x] = (redBlue & 0x00ff00ffu) | (alphaGreen & 0xff00ff00u);
        }
    }
    return true;
}
