#pragma once

// What the leaderboard card decides without widgets: the weekly board's reset and the rows it
// shows while shortened.

#include "Kit/Cloud/BoardRow.h"
#include "Kit/Date.h"

#include <vector>

namespace BoardRules {

inline constexpr std::size_t topRows = 10;
inline constexpr double week = 7 * 24 * 3600;

// The first Monday 00:00:00 UTC strictly after a moment, whatever the user's zone; a moment that
// has none (not a number, or beyond any calendar) gives itself.
[[nodiscard]] Date nextReset(Date after);
// The first ten rows, and the user's own row after them when it is not among them.
[[nodiscard]] std::vector<BoardRow> shortened(const std::vector<BoardRow>& rows);

}   // namespace BoardRules
