#pragma once

// Which leaderboard, and whose rows it holds. The raw texts name them to the service, and the
// chosen board is kept in the preferences by its raw text.

#include "Kit/Cloud/RawText.h"

enum class Board {
    weeklyXP,   // accounts ranked by the XP earned this week
    topPet,     // each account's pet with the most XP ever
};

enum class BoardScope {
    friends,   // the user and the user's friends
    global,    // every account
};

template <>
struct RawText::Cases<Board> {
    static constexpr std::array<std::pair<Board, std::string_view>, 2> all{{
        {Board::weeklyXP, "weekly_xp"},
        {Board::topPet, "top_pet_level"},
    }};
};

template <>
struct RawText::Cases<BoardScope> {
    static constexpr std::array<std::pair<BoardScope, std::string_view>, 2> all{{
        {BoardScope::friends, "friends"},
        {BoardScope::global, "global"},
    }};
};
