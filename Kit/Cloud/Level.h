#pragma once

// An XP total as a level and the figures a level bar shows. Level L begins at 100·(L−1)² XP and
// ends just before 100·L² XP, so level L spans 100·(2L−1) XP.
//
// Every total up to INT64_MAX has a level. Past 9,223,371,976,260,240,099 XP the level is
// 303,700,050, whose true end does not fit in 64 bits: its end (next) saturates at INT64_MAX,
// so the span is cut short and INT64_MAX itself shows a full bar (progress 1).

#include <cstdint>

class Level {
public:
    // A negative total is stored as 0.
    explicit Level(std::int64_t xp = 0);

    // 1 for any total below 1; otherwise the one L with 100·(L−1)² ≤ total < 100·L².
    [[nodiscard]] static std::int64_t number(std::int64_t forXP);
    // 100·(L−1)², 0 for any L below 2, saturated at INT64_MAX.
    [[nodiscard]] static std::int64_t start(std::int64_t of);

    [[nodiscard]] std::int64_t xp() const { return m_xp; }
    [[nodiscard]] std::int64_t number() const { return m_number; }
    [[nodiscard]] std::int64_t start() const { return start(m_number); }
    [[nodiscard]] std::int64_t next() const { return start(m_number + 1); }
    [[nodiscard]] std::int64_t xpIntoLevel() const { return m_xp - start(); }
    [[nodiscard]] std::int64_t xpForLevel() const { return next() - start(); }
    // 0 at the first XP of a level, below 1 at its last.
    [[nodiscard]] double progress() const;

    friend bool operator==(const Level&, const Level&) = default;

private:
    std::int64_t m_xp = 0;
    std::int64_t m_number = 1;
};
