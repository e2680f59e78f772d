#pragma once

// Where the pet panel goes: the pet's home below the top panel of the built-in or primary
// display, the placing of a stored or dragged feet point, the panel's frame around the feet with
// room for the animation, hearts and bursts, and where a drop is stored. Screen points, y upwards
// (rectangles' x() and y() are their left and bottom edges), as PetPlacement uses them.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>

namespace NotchGeometry {

struct Screen {
    QRectF frame;
    QRectF visibleFrame;   // without the top panel and docks
    bool isBuiltIn = false;
    friend bool operator==(const Screen&, const Screen&) = default;
};

inline constexpr double homeGap = 8;        // points between the top panel and a full-height pet
inline constexpr double snapDistance = 28;  // a drop nearer home than this goes home
inline constexpr double dragSlop = 3;       // points the pointer moves before a press is a drag
inline constexpr double sideRoom = 44;      // around the pet's border, for hearts and bursts
inline constexpr double topRoom = 56;
inline constexpr double bottomRoom = 2;
// Hearts rise 46 points above the unposed head and are about 18 points tall at their largest;
// this much room above the head stays on the screen, or they would float off its top edge.
inline constexpr double heartRoom = 56;

// The first built-in display, else the primary one; nothing without screens.
[[nodiscard]] std::optional<std::size_t> homeScreen(std::span<const Screen> screens, std::optional<std::size_t> primary);
// The feet of a pet of petHeight at home: centred, its top homeGap below the top panel, and low
// enough that its hearts have heartRoom on the screen.
[[nodiscard]] std::optional<QPointF> home(std::span<const Screen> screens, std::optional<std::size_t> primary,
                                          double petHeight);
// Home without a point; clamped into within when given; else clamped into the screen the point
// belongs to, or home when it belongs to none (a screen since removed). A clamped pet also keeps
// heartRoom above its head inside the rectangle where the rectangle is tall enough.
[[nodiscard]] std::optional<QPointF> place(std::optional<QPointF> point, std::optional<QRectF> within,
                                           std::span<const Screen> screens, std::optional<std::size_t> primary,
                                           QSizeF petSize, double petHeight);
// The rectangle a drag clamps the pet into: the screen under the pointer, else the pet's own
// screen, else the home screen.
[[nodiscard]] std::optional<QRectF> dragTarget(QPointF pointer, QPointF feet, QSizeF petSize,
                                               std::span<const Screen> screens, std::optional<std::size_t> primary);
// The panel around the feet: the pet's border with sideRoom on either side, bottomRoom below and
// topRoom above, so that the drawing's canvas puts its feet exactly on feet.
[[nodiscard]] QRectF panelFrame(QPointF feet, QSizeF petSize);
// The unposed body.
[[nodiscard]] QRectF petRect(QPointF feet, QSizeF petSize);
// The position to store after a drop: nothing (home) when nearer home than snapDistance.
[[nodiscard]] std::optional<QPointF> stored(QPointF drop, std::optional<QPointF> home);
// Whether a press that began at from has become a drag at to.
[[nodiscard]] bool isDrag(QPointF from, QPointF to);
// A screen holds the points on its left and bottom edges, not those on its right and top edges.
[[nodiscard]] bool holds(const QRectF& rect, QPointF point);

}   // namespace NotchGeometry
