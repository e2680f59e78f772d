#pragma once

// How far the animated pet can reach beyond its picture in any pose, used to keep a dragged pet
// fully inside a screen and to find the screen it belongs to.
//
// Coordinates are screen points with y growing upwards. The pet stands on its feet point, the
// bottom centre of its picture, and pivots about it. A rectangle's x() and y() are its left and
// bottom edges, so its top edge is y() + height(); QRectF's top() and bottom() are not used, as
// their names assume y downwards.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>

namespace PetPlacement {

// The largest pose values the bounds allow for.
inline constexpr double maxScaleX = 1.08;
inline constexpr double maxScaleY = 1.12;
inline constexpr double maxTilt = 6.5;   // degrees
inline constexpr double maxLift = 17;    // points

// The rectangle a pet of picture size standing on feet can cover in any pose.
[[nodiscard]] QRectF border(QPointF feet, QSizeF size);
// The feet moved so that their border lies inside within as far as it fits; in a direction in
// which it does not fit, the border is centred on within.
[[nodiscard]] QPointF clamp(QPointF feet, QSizeF size, const QRectF& within);
// The first screen that holds the border's centre, else the first that holds the feet. A screen
// holds the points on its left and bottom edges, not those on its right and top edges, so that
// side-by-side screens never share a point.
[[nodiscard]] std::optional<QRectF> screen(QPointF feet, QSizeF size, std::span<const QRectF> among);

}   // namespace PetPlacement
