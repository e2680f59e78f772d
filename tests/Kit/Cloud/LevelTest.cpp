/*
 * Checks the arithmetic that turns an XP total into a level, its start and end, and the progress
 * between them. Level n starts at 100·(n−1)² XP, and the figures are tested at the boundaries, for
 * negative totals and near the top of the 64-bit range, where a double can no longer hold every
 * integer.
 */
#include "Kit/Cloud/Level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t maxXP = std::numeric_limits<std::int64_t>::max();

// The expected xp is the total with negatives raised to 0. Progress is the part of the level
// already covered: 250 lies in level 2, from 100 to 400, so it is 150 / 300 = 0.5.
struct LevelCase {
    const char* name;
    std::int64_t total;
    std::int64_t xp, number, start, next;
    double progress;
};

class LevelOfTotal : public testing::TestWithParam<LevelCase> {};

}   // namespace

TEST_P(LevelOfTotal, GivesTheLevelAndItsBarFigures)
{
    const LevelCase& c = GetParam();
    const Level level(c.total);
    EXPECT_EQ(level.xp(), c.xp);
    EXPECT_EQ(level.number(), c.number);
    EXPECT_EQ(Level::number(c.total), c.number);
    EXPECT_EQ(level.start(), c.start);
    EXPECT_EQ(level.next(), c.next);
    EXPECT_EQ(level.xpIntoLevel(), c.xp - c.start);
    EXPECT_EQ(level.xpForLevel(), c.next - c.start);
    EXPECT_DOUBLE_EQ(level.progress(), c.progress);
    EXPECT_TRUE(std::isfinite(level.progress()));
}

// Among these cases only the largest total reaches a progress of 1, because the top level's end is
// held at that very number.
INSTANTIATE_TEST_SUITE_P(Cases, LevelOfTotal, testing::Values(
    LevelCase{"Zero", 0, 0, 1, 0, 100, 0.0},
    LevelCase{"Negative", -50, 0, 1, 0, 100, 0.0},
    LevelCase{"MostNegative", std::numeric_limits<std::int64_t>::min(), 0, 1, 0, 100, 0.0},
    LevelCase{"LastOfLevelOne", 99, 99, 1, 0, 100, 0.99},
    LevelCase{"FirstOfLevelTwo", 100, 100, 2, 100, 400, 0.0},
    LevelCase{"HalfwayLevelTwo", 250, 250, 2, 100, 400, 0.5},
    LevelCase{"LastOfLevelTwo", 399, 399, 2, 100, 400, 299.0 / 300.0},
    LevelCase{"FirstOfLevelThree", 400, 400, 3, 400, 900, 0.0},
    // Where the double root lands one off next to a boundary.
    LevelCase{"BelowTenToTheEighteen", 999'999'999'999'999'999, 999'999'999'999'999'999, 100'000'000,
        999'999'980'000'000'100, 1'000'000'000'000'000'000, 19'999'999'899.0 / 19'999'999'900.0},
    LevelCase{"TenToTheEighteen", 1'000'000'000'000'000'000, 1'000'000'000'000'000'000, 100'000'001,
        1'000'000'000'000'000'000, 1'000'000'020'000'000'100, 0.0},
    LevelCase{"LastLevelWithARepresentableEnd", 9'223'371'976'260'240'099, 9'223'371'976'260'240'099,
        303'700'049, 9'223'371'915'520'230'400, 9'223'371'976'260'240'100,
        60'740'009'699.0 / 60'740'009'700.0},
    // Past that the level is the last one, its end held at INT64_MAX.
    LevelCase{"FirstOfTheTopLevel", 9'223'371'976'260'240'100, 9'223'371'976'260'240'100, 303'700'050,
        9'223'371'976'260'240'100, maxXP, 0.0},
    LevelCase{"LargestTotal", maxXP, maxXP, 303'700'050, 9'223'371'976'260'240'100, maxXP, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelTest, EveryBoundaryUpToTheTopIsExact)
{
    // 100·k² − 1 is level k and 100·k² level k + 1, also where the double root rounds up.
    for (std::int64_t k = 1; k < 303'700'050; k += k < 2000 ? 1 : k / 997) {
        // Stays in range because k ends at 303,700,049; one more would make 100·k² exceed
        // INT64_MAX. Steps grow to about a thousandth of k from 2000 on, which keeps the loop
        // short.
        const std::int64_t boundary = 100 * k * k;
        ASSERT_EQ(Level::number(boundary - 1), k) << k;
        ASSERT_EQ(Level::number(boundary), k + 1) << k;
        // So close to the end a rounded quotient could become 1, which would show a full bar
        // before the level is reached.
        ASSERT_LT(Level(boundary - 1).progress(), 1.0) << k;
    }
}

TEST(LevelTest, StartOfLevel)
{
    EXPECT_EQ(Level::start(std::numeric_limits<std::int64_t>::min()), 0);
    EXPECT_EQ(Level::start(0), 0);
    EXPECT_EQ(Level::start(1), 0);
    // Level 3 starts at 100·2² = 400.
    EXPECT_EQ(Level::start(3), 400);
    EXPECT_EQ(Level::start(303'700'050), 9'223'371'976'260'240'100);
    // The true start of this level does not fit in 64 bits, so it is held at the maximum instead
    // of wrapping to a negative number.
    EXPECT_EQ(Level::start(303'700'051), maxXP);
    EXPECT_EQ(Level::start(maxXP), maxXP);
}

TEST(LevelTest, EqualByTheStoredTotal)
{
    EXPECT_EQ(Level(-50), Level(0));
    EXPECT_EQ(Level(), Level(0));
    EXPECT_NE(Level(99), Level(100));
    // Both totals are level 2, yet they differ: equality compares the XP, not the level.
    EXPECT_NE(Level(100), Level(101));
}
