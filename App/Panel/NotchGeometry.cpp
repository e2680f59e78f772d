/*
 * Pure geometry over a list of screens, holding no state. homeScreen() picks the screen that
 * home() measures from, and place() and dragTarget() fall back to it when a point belongs to no
 * screen. Feet points are clamped first by PetPlacement and then lowered for the hearts.
 */
#include "App/Panel/NotchGeometry.h"

#include "Kit/Pet/PetPlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace NotchGeometry {

namespace {

std::vector<QRectF> frames(std::span<const Screen> screens)
{
    std::vector<QRectF> list;
    for (const Screen& s : screens)
        list.push_back(s.frame);
    return list;
}

// With y upwards the top edge is y + height, the one QRectF itself calls bottom().
double top(const QRectF& r)
{
    return r.y() + r.height();
}

// PetPlacement's border leaves the pet's lift and tilt inside the rectangle; the hearts over the
// head reach higher, so the feet come down until they fit too.
QPointF clampWithHearts(QPointF point, QSizeF petSize, const QRectF& within)
{
    QPointF feet = PetPlacement::clamp(point, petSize, within);
    // In a rectangle from 0 to 1080 a pet 100 high may have its feet at most at 1080 - 56 - 100 =
    // 924. In one lower than 156 the limit falls under the bottom edge and is ignored.
    const double highest = top(within) - heartRoom - petSize.height();
    if (feet.y() > highest && highest >= within.y())
        feet.setY(highest);
    return feet;
}

}   // namespace

bool holds(const QRectF& rect, QPointF point)
{
    // Half-open, so neighbouring screens share no point: x = 1920 belongs to the one that starts
    // there.
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() && point.y() < top(rect);
}

std::optional<std::size_t> homeScreen(std::span<const Screen> screens, std::optional<std::size_t> primary)
{
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].isBuiltIn)
            return i;
    // An index past the end of the list is passed over, and the first screen serves instead.
    if (primary && *primary < screens.size())
        return primary;
    return screens.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

std::optional<QPointF> home(std::span<const Screen> screens, std::optional<std::size_t> primary, double petHeight)
{
    const std::optional<std::size_t> i = homeScreen(screens, primary);
    if (!i)
        return std::nullopt;
    const Screen& s = screens[*i];
    const double inset = top(s.frame) - top(s.visibleFrame);
    const double belowTopPanel = top(s.frame) - inset - homeGap - petHeight;
    // The lower limit wins. For a frame top of 1080, a top panel of 32 and a pet of 100, the gap
    // allows 940 but the hearts only 924; with a panel of 60 the gap decides, at 912.
    return QPointF(s.frame.center().x(), std::min(belowTopPanel, top(s.frame) - heartRoom - petHeight));
}

std::optional<QPointF> place(std::optional<QPointF> point, std::optional<QRectF> within, std::span<const Screen> screens,
                             std::optional<std::size_t> primary, QSizeF petSize, double petHeight)
{
    // Home is worked out from petHeight and returned unclamped; the other results are clamped by
    // petSize.
    if (!point)
        return home(screens, primary, petHeight);
    if (within)
        return clampWithHearts(*point, petSize, *within);
    const std::vector<QRectF> list = frames(screens);
    if (const std::optional<QRectF> screen = PetPlacement::screen(*point, petSize, list))
        return clampWithHearts(*point, petSize, *screen);
    return home(screens, primary, petHeight);
}

std::optional<QRectF> dragTarget(QPointF pointer, QPointF feet, QSizeF petSize, std::span<const Screen> screens,
                                 std::optional<std::size_t> primary)
{
    for (const Screen& s : screens)
        if (holds(s.frame, pointer))
            return s.frame;
    // The pointer can be on no screen, as beside a shorter neighbour or on an outer top or right
    // edge.
    const std::vector<QRectF> list = frames(screens);
    if (const std::optional<QRectF> own = PetPlacement::screen(feet, petSize, list))
        return own;
    if (const std::optional<std::size_t> i = homeScreen(screens, primary))
        return screens[*i].frame;
    return std::nullopt;
}

QRectF panelFrame(QPointF feet, QSizeF petSize)
{
    const QRectF border = PetPlacement::border(feet, petSize);
    const double below = feet.y() - border.y();
    const double width = border.width() + 2 * sideRoom;
    // Feet at (500, 300) with a border 120 wide from y 290 to 420 give below = 10 and a frame at
    // (396, 288), 208 by 188.
    const double height = (bottomRoom + below) + (top(border) - feet.y()) + topRoom;
    return {feet.x() - width / 2, feet.y() - bottomRoom - below, width, height};
}

QRectF petRect(QPointF feet, QSizeF petSize)
{
    return {feet.x() - petSize.width() / 2, feet.y(), petSize.width(), petSize.height()};
}

std::optional<QPointF> stored(QPointF drop, std::optional<QPointF> home)
{
    // A drop 20 across and 15 up is 25 away and goes home; one exactly 28 away is kept. Without a
    // home every drop is kept.
    if (home && std::hypot(drop.x() - home->x(), drop.y() - home->y()) < snapDistance)
        return std::nullopt;
    return drop;
}

bool isDrag(QPointF from, QPointF to)
{
    // A move of (2, 2) is about 2.8 and still a click; (3, 1) is about 3.2 and a drag.
    return std::hypot(to.x() - from.x(), to.y() - from.y()) > dragSlop;
}

}   // namespace NotchGeometry
