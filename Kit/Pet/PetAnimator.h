#pragma once

// The pet's life as pure functions of time: breathing, blinking, sway and hops, stretching under
// the stroking hand, the afterglow's bounces and the slump of sleep, and the stroking hand's own
// pose. Times are seconds since 2001-01-01 00:00:00 UTC, so every view shows the same phase and the
// hops fall at the same moments on every run.

#include "Kit/Pet/HandPose.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/PetPose.h"

#include <optional>

namespace PetAnimator {

inline constexpr double strokePeriod = 1.3;   // seconds, one stroke forth and back
inline constexpr double handReach = 0.35;     // seconds for the hand to come in or go

// Where the hand is along one stroke (−1 to 1) and how hard it presses (0 to 1).
struct Stroke {
    double glide = 0;
    double press = 0;
};

[[nodiscard]] PetPose pose(Mood::Activity activity, double time, double since, double gloom, bool still);
[[nodiscard]] std::optional<HandPose> hand(Mood::Activity activity, double time, double since);
// Whether a hop is under way at time or starts within ahead seconds.
[[nodiscard]] bool hops(double time, double ahead, double gloom);
// The idle pose; gloom already clamped to 0 to 1.
[[nodiscard]] PetPose awake(double time, double gloom);
[[nodiscard]] Stroke strokePress(double elapsed);
// The start of the one hop of the 9-second window that holds time.
[[nodiscard]] double hopStart(double window);

}   // namespace PetAnimator
