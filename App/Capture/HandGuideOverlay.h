#pragma once

// What the live picture has drawn over it: the hand outline where the user should hold their
// hand, on the side of the picture the hand is on, and dots on the detected wrist and finger
// tips. Poses are in the camera's own orientation (normalised, origin bottom left); the picture is
// shown mirrored, so a point maps to ((1 - x) w, (1 - y) h) of the overlay's box.

#include "Kit/Hand/HandGuide.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

class QPainter;
class Theme;

namespace HandGuideOverlay {

inline constexpr double outlineHeight = 0.62;                  // of the box's height
inline constexpr double outlineWidth = 0.62 * outlineHeight;   // of the box's height
inline constexpr double leftCentre = 0.26;                     // of the box's width
inline constexpr double rightCentre = 0.74;
inline constexpr double lineWidth = 3;
inline constexpr double dash = 8, gap = 6;
inline constexpr double dotSide = 8;
inline constexpr int sideAnimationMs = 250;
inline constexpr std::array<HandGuide::Joint, 6> dotted{HandGuide::Joint::wrist,    HandGuide::Joint::thumbTip, HandGuide::Joint::indexTip,
                                                      HandGuide::Joint::middleTip, HandGuide::Joint::ringTip,  HandGuide::Joint::littleTip};

struct Dot {
    HandGuide::Joint joint;
    QPointF centre;
    friend bool operator==(const Dot&, const Dot&) = default;
};

[[nodiscard]] QPointF viewPoint(QPointF point, QSizeF box);
// Whether the hand, as the user sees it, is on the left half; without a confident wrist the guide
// sits on the right.
[[nodiscard]] bool onLeft(const std::optional<HandGuide::Pose>& pose, QSizeF box);
// The outline's frame; side runs from 0 (on the right) to 1 (on the left) while it moves across.
[[nodiscard]] QRectF outlineFrame(QSizeF box, double side);
// The confident joints of dotted, in that order.
[[nodiscard]] std::vector<Dot> dots(const std::optional<HandGuide::Pose>& pose, QSizeF box);

// Draws the overlay into the box (0, 0, box); the outline is mirrored when side is 1 and flips
// through its middle while side is between.
void paint(QPainter& painter, QSizeF box, const std::optional<HandGuide::Pose>& pose, bool ready, double side, const Theme& theme);

}   // namespace HandGuideOverlay
