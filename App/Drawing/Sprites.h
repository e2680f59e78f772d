#pragma once

// Short texts and symbols as small bitmaps for the pet's drawing, rasterised once at three pixels
// per point and then served from a cache, so that an animation frame lays out and rasterises no
// text once its texts have been seen. The drawing shows each bitmap at a third of its pixel size.
//
// One instance serves the process; it is used on the main thread only and never evicts (its keys
// are a few texts, sizes and tints).

#include "App/Look/RoundedFont.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

class Sprites {
public:
    static constexpr double scale = 3;   // pixels per point

    explicit Sprites(RoundedFont font) : m_font(std::move(font)) {}

    // The text in the rounded font with a margin of 1 point, or 3 points when outlined; the
    // outline strokes and fills the glyphs at 20 % of the size under a soft shadow. A null image
    // when the bitmap would be less than a pixel.
    [[nodiscard]] QImage text(const QString& text, double size, QFont::Weight weight, const QColor& color,
                              const std::optional<QColor>& outline = std::nullopt);
    // A symbol of our library with a margin of 1 point; a null image, and nothing cached, for a
    // name the library lacks.
    [[nodiscard]] QImage symbol(const QString& name, double size, QFont::Weight weight, const QColor& color);

    // The bounds of a bitmap's pixels that are not transparent, for a bitmap this cache made.
    [[nodiscard]] std::optional<QRect> visible(const QImage& bitmap) const;

    [[nodiscard]] qsizetype cachedCount() const { return m_cache.size(); }

private:
    // What makes a bitmap, compared as the bitmap depends on it: the size by its bits, the colours
    // as 8-bit ARGB. Looked up without formatting anything, as a frame asks for each of its texts.
    struct Key {
        bool isSymbol = false;
        QString text;   // or the symbol's name
        quint64 size = 0;
        int weight = 0;
        QRgb color = 0;
        std::optional<QRgb> outline;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed) noexcept
        {
            return qHashMulti(seed, key.isSymbol, key.text, key.size, key.weight, key.color, key.outline.value_or(0),
                              key.outline.has_value());
        }
    };
    QImage remember(const Key& key, QImage image);

    RoundedFont m_font;
    QHash<Key, QImage> m_cache;
    QHash<qint64, QRect> m_visible;   // by the bitmap's cache key
};
