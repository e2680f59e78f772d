#pragma once

// The dashed hand drawn where the user should hold theirs: fingers up, the wrist side open, drawn
// in the unit square with the thumb on the right and mirrored by a transform for the left.

#include <QPainterPath>
#include <QRectF>

namespace HandOutline {

// The outline in the unit square (x to the right, y down), the thumb on the right.
[[nodiscard]] const QPainterPath& unit();
// The outline stretched over rect, its thumb on the left when thumbOnLeft.
[[nodiscard]] QPainterPath path(const QRectF& rect, bool thumbOnLeft);

}   // namespace HandOutline
