#pragma once

// Which loaded leaderboard: the board and whose rows it holds.

#include "Kit/Cloud/Board.h"

#include <cstddef>
#include <functional>

struct BoardKey {
    Board board;
    BoardScope scope;

    BoardKey(Board board, BoardScope scope) : board(board), scope(scope) {}

    friend bool operator==(const BoardKey&, const BoardKey&) = default;
};

// Hashes the raw texts, board first, as the service names them.
template <>
struct std::hash<BoardKey> {
    std::size_t operator()(const BoardKey& key) const noexcept;
};
