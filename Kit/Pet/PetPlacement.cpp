#include "Kit/Pet/PetPlacement.h"

#include <algorithm>

namespace PetPlacement {

namespace {

constexpr double cosTilt = 0.9935718556765875;    // cos 6.5°
constexpr double sinTilt = 0.11320321376790672;   // sin 6.5°

// Where a span of length starting at start goes to lie inside [rangeStart, rangeStart + rangeLength];
// a span that does not fit is centred on the range.
double fitSpan(double start, double length, double rangeStart, double rangeLength)
{
    if (rangeLength > length)
        return std::min(std::max(start, rangeStart), rangeStart + rangeLength - length);
    return rangeStart + rangeLength / 2 - length / 2;
}

bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

}   // namespace

QRectF border(QPointF feet, QSizeF size)
{
    const double halfWidth = size.width() * 0.5 * maxScaleX;
    const double height = size.height() * maxScaleY;
    const double half = halfWidth * cosTilt + height * sinTilt;   // half the tilted picture's width
    const double below = halfWidth * sinTilt;                     // a tilted bottom corner dips under the feet
    return {feet.x() - half, feet.y() - below, 2 * half, below + (height + maxLift + below)};
}

QPointF clamp(QPointF feet, QSizeF size, const QRectF& within)
{
    const QRectF b = border(feet, size);
    const double left = fitSpan(b.x(), b.width(), within.x(), within.width());
    const double bottom = fitSpan(b.y(), b.height(), within.y(), within.height());
    return {feet.x() + left - b.x(), feet.y() + bottom - b.y()};
}

std::optional<QRectF> screen(QPointF feet, QSizeF size, std::span<const QRectF> among)
{
    const QPointF centre = border(feet, size).center();
    for (const QPointF p : {centre, feet}) {
        const auto found = std::find_if(among.begin(), among.end(), [p](const QRectF& r) { return holds(r, p); });
        if (found != among.end())
            return *found;
    }
    return std::nullopt;
}

}   // namespace PetPlacement
