#pragma once

// A picture of a hand in the making: the anatomy to draw, the picture's size, and where hand
// coordinates fall on it. Pixel (x, y), row 0 at the top, covers the hand coordinates
// origin + (x, y) / scale to origin + (x + 1, y + 1) / scale; hand y grows downwards in the picture.
// Masks are width × height floats, row by row from the top; an owner map holds per pixel the
// index of the tube that owns it, −1 for the palm.

#include "Kit/Hand/Anatomy.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/Lab.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <vector>

struct Canvas {
    using Mask = std::vector<float>;
    using Owners = std::vector<std::int8_t>;

    struct NailTones {
        HandProfile::Colour bed;
        HandProfile::Colour moon;
        HandProfile::Colour tip;
    };

    Anatomy anatomy;
    int width = 0;
    int height = 0;
    double scale = 1;    // pixels per palm length
    QPointF origin;      // hand coordinates of the top-left corner

    // The picture: the back of a skin-coloured hand on a transparent background,
    // Format_RGBA8888_Premultiplied. A null image only when the size fits no picture.
    [[nodiscard]] QImage paint() const;
    [[nodiscard]] static NailTones nailTones(const Lab& skin);

    // The antialiased union of the smoothed polygons (hand coordinates), non-zero rule.
    [[nodiscard]] Mask fill(const std::vector<std::vector<QPointF>>& polygons) const;
    // A closed uniform Catmull-Rom curve through the points; empty for fewer than three.
    [[nodiscard]] static QPainterPath smooth(const std::vector<QPointF>& points);
    // Three separable box blurs of radius round(sigma) (at least 1), edges replicated.
    [[nodiscard]] Mask blur(const Mask& mask, double sigma) const;
    // The value at (x, y) clamped into the picture.
    [[nodiscard]] float sample(const Mask& mask, int x, int y) const;
    // Whether a pixel two steps left, right, up or down is covered.
    [[nodiscard]] bool nearHand(const Mask& mask, int x, int y) const;
    // Where a finger or the thumb, standing higher, lies between a pixel and the light (upper left).
    [[nodiscard]] Mask castShadows(const Mask& heights, const Owners& owner, const Mask& alpha) const;

    [[nodiscard]] QPointF centre(int x, int y) const
    {
        return {origin.x() + (x + 0.5) / scale, origin.y() + (y + 0.5) / scale};
    }
};
