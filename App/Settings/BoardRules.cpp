#include "App/Settings/BoardRules.h"

#include <algorithm>
#include <cmath>

Date BoardRules::nextReset(Date after)
{
    // The reference date, 2001-01-01 00:00:00 UTC, was a Monday, and UTC weeks have no leap
    // seconds in this count, so every reset is a whole number of weeks from it.
    constexpr double limit = 1e15;   // some thirty million years: past any calendar's range
    if (!std::isfinite(after.seconds) || std::abs(after.seconds) > limit)
        return after;
    return Date{(std::floor(after.seconds / week) + 1) * week};
}

std::vector<BoardRow> BoardRules::shortened(const std::vector<BoardRow>& rows)
{
    const auto cut = rows.begin() + std::ptrdiff_t(std::min(rows.size(), topRows));
    std::vector<BoardRow> shown(rows.begin(), cut);
    const auto mine = [](const BoardRow& row) { return row.isMe; };
    if (std::none_of(shown.begin(), shown.end(), mine))
        if (const auto me = std::find_if(cut, rows.end(), mine); me != rows.end())
            shown.push_back(*me);
    return shown;
}
