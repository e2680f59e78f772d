/*
 * Turns text and named symbols into transparent bitmaps, drawn at Sprites::scale pixels per point
 * and kept for reuse. Both drawing methods follow one path: build a key from every input, return
 * the cached bitmap on a hit, otherwise size a canvas, paint it and hand it to remember. That step
 * also records which pixels of the bitmap are visible, and visible later looks this up by the
 * bitmap's own cache key. Sizes come in as points, while the returned images measure in pixels and
 * carry no device pixel ratio.
 */
#include "App/Drawing/Sprites.h"

#include "App/Drawing/Canvas.h"
#include "App/Look/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

// Margins are points of empty space on each side of the drawing; a text 10 points wide with an
// outline gets a canvas 16 points wide.
constexpr double outlineMargin = 3;
constexpr double plainMargin = 1;
constexpr double symbolMargin = 1;
constexpr double outlineWidth = 0.2;         // of the font size, half of it outside the glyphs
constexpr double shadowAlpha = 0.18;
constexpr double shadowBlur = 1.5;           // points
constexpr double shadowDrop = 1;             // points downwards

QImage canvas(double w, double h, double margin)
{
    // Rounds up, so a fraction of a pixel at the right or bottom edge is not cut off.
    const int width = static_cast<int>(std::ceil((w + 2 * margin) * Sprites::scale));
    const int height = static_cast<int>(std::ceil((h + 2 * margin) * Sprites::scale));
    if (width < 1 || height < 1)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    return image;
}

// One pass of a box blur along rows (horizontal) or columns of an alpha mask.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return horizontal ? alpha[static_cast<size_t>(l * width + i)] : alpha[static_cast<size_t>(i * width + l)];
        };
        // The sums read from this copy, since writing back in place would feed already blurred
        // values into the next pixels.
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                // Pixels beyond the edge count as zero while the divisor stays at the full box
                // width, so the mask fades out towards its borders.
                if (j >= 0 && j < length)
                    sum += line[static_cast<size_t>(j)];
            }
            at(i) = sum / static_cast<float>(2 * radius + 1);
        }
    }
}

// The shadow under an outline: the path's coverage, blurred three times by a box (close to a
// Gaussian of the blur radius), as translucent black.
QImage shadowOf(const QPainterPath& path, const QPen& pen, QSize size)
{
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the shape down before it is rasterised, so the blur spreads around the dropped
        // position.
        p.translate(0, shadowDrop * Sprites::scale);
        p.setPen(pen);
        p.setBrush(Qt::black);
        p.drawPath(path);
    }
    std::vector<float> alpha(static_cast<size_t>(size.width() * size.height()));
    // Rows are fetched through constScanLine because QImage pads them to 4 bytes; the float array
    // has no padding.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            alpha[static_cast<size_t>(y * size.width() + x)] = mask.constScanLine(y)[x] / 255.0f;
    // At least 1, as a radius of 0 would leave the mask unblurred; the rounding gives 0 for scales
    // below about 1.15.
    const int radius = std::max(1, static_cast<int>(std::lround(shadowBlur * Sprites::scale / 2 / std::sqrt(3.0))));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, size.width(), size.height(), radius, true);
        boxBlur(alpha, size.width(), size.height(), radius, false);
    }
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A fully covered pixel becomes alpha 46 (0.18 * 255 = 45.9). Black has zero colour
            // channels, so the value is already valid as premultiplied.
            const int a = static_cast<int>(std::lround(alpha[static_cast<size_t>(y * size.width() + x)] * shadowAlpha * 255));
            row[x] = qRgba(0, 0, 0, std::clamp(a, 0, 255));
        }
    }
    return shadow;
}

}   // namespace

QImage Sprites::remember(const Key& key, QImage image)
{
    // A failure is not kept, so the next call tries again.
    if (image.isNull()) {
        m_cache.remove(key);
    } else {
        m_cache.insert(key, image);
        // Copies of a QImage share its cache key until one is modified, so a caller's untouched
        // copy still finds this entry.
        m_visible.insert(image.cacheKey(), PetDrawing::visiblePixels(image));
    }
    return image;
}

// Gives nullopt for a bitmap that was not remembered here, or that was changed after it was handed
// out.
std::optional<QRect> Sprites::visible(const QImage& bitmap) const
{
    if (const auto found = m_visible.constFind(bitmap.cacheKey()); found != m_visible.constEnd())
        return *found;
    return std::nullopt;
}

QImage Sprites::text(const QString& text, double size, QFont::Weight weight, const QColor& color,
                     const std::optional<QColor>& outline)
{
    // The leading flag keeps a text apart from a symbol of the same name. The size is compared by
    // its bits, so sizes that differ at all get separate bitmaps, and a missing outline differs
    // from a fully transparent one.
    const Key key{false, text, std::bit_cast<quint64>(size), weight, color.rgba(),
                  outline ? std::optional<QRgb>(outline->rgba()) : std::nullopt};
    if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
        return *found;

    // Laid out at the pixel size, so glyphs are hinted for the bitmap rather than scaled up.
    const QFont font = m_font.font(size * scale, weight);
    const QFontMetricsF metrics(font);
    // The font is already enlarged by scale, so its metrics are pixels; dividing brings them back
    // to the points that canvas expects.
    const double w = metrics.horizontalAdvance(text) / scale;
    const double h = metrics.height() / scale;
    const double margin = outline ? outlineMargin : plainMargin;
    QImage image = canvas(w, h, margin);
    if (image.isNull())
        return remember(key, {});

    // Text is placed by its baseline, hence the ascent below the top margin.
    const QPointF origin(margin * scale, margin * scale + metrics.ascent());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (outline) {
        QPainterPath glyphs;
        glyphs.addText(origin, font, text);
        // Half the pen falls outside the glyphs: at size 10 the pen is 2 points wide and reaches 1
        // point out, leaving 2 points of the margin for the shadow.
        QPen pen(*outline, outlineWidth * size * scale);
        pen.setJoinStyle(Qt::RoundJoin);
        // Painted from back to front: shadow, outline, then the text itself, which covers the
        // inner half of the outline.
        painter.drawImage(0, 0, shadowOf(glyphs, pen, image.size()));
        painter.setPen(pen);
        painter.setBrush(*outline);
        painter.drawPath(glyphs);
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(origin, text);
    // Painting ends before the image is shared with the cache and scanned for visible pixels.
    painter.end();
    return remember(key, image);
}

QImage Sprites::symbol(const QString& name, double size, QFont::Weight weight, const QColor& color)
{
    const Key key{true, name, std::bit_cast<quint64>(size), weight, color.rgba(), std::nullopt};
    if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
        return *found;
    const std::optional<Symbol> drawing = Symbols::named(name);
    // An unknown name returns a null image without touching the cache.
    if (!drawing)
        return {};

    QImage image = canvas(drawing->size.width() * size, drawing->size.height() * size, symbolMargin);
    if (image.isNull())
        return remember(key, {});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The transforms apply to the path in reverse order: at size 10, a path point at 0.5 becomes 5
    // points, then 6 with the margin, then is multiplied by scale into pixels.
    painter.scale(scale, scale);
    painter.translate(symbolMargin, symbolMargin);
    painter.scale(size, size);
    painter.setBrush(color);
    painter.setPen(Symbols::weightPen(weight, color));
    painter.drawPath(drawing->path);
    painter.end();
    return remember(key, image);
}
