#pragma once

// Pre-rendered pet bodies, so that the body's filters, shadow and frame are drawn once per
// picture, body size and gloom step and then reused every frame. One instance serves the process
// (the panel and every preview share it); main thread only.

#include "App/Pet/PetSprite.h"

#include <QImage>
#include <QRect>
#include <QSizeF>

#include <deque>
#include <optional>

class PetBody {
public:
    struct Rendered {
        QImage image;    // at 2 pixels per point, 8 points of margin on every side of the body
        QImage source;   // the sprite picture it was made from, compared by identity
        QSizeF size;     // the body size in points it was made for
        int gloom = 0;   // the gloom step, 0 to 50
        std::optional<QRect> visible;   // the image's pixels that are not transparent, when known
    };

    static constexpr std::size_t capacity = 4;
    static constexpr double scale = 2;    // pixels per point
    static constexpr double margin = 8;   // points around the body for its shadow and frame
    static constexpr double gloomSteps = 50;

    // Gloom in steps of 0.02, rounded half away from zero.
    [[nodiscard]] static int gloomStep(double gloom);

    // A kept body for the sprite's very picture, the body size of that height and the gloom step,
    // else a newly rendered one, kept in front of the others; nothing, and nothing kept, when the
    // picture cannot be rendered.
    [[nodiscard]] std::optional<Rendered> image(const PetSprite& sprite, double height, double gloom);

    [[nodiscard]] const std::deque<Rendered>& kept() const { return m_kept; }   // newest first

private:
    std::deque<Rendered> m_kept;
};
