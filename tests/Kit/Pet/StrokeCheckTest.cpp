#include "Kit/Pet/StrokeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Sweep {
    double length;     // points
    double duration;   // seconds
    double wobble;     // points the pointer bobs up and down along the way
};

// Drives a pointer across the pet, as a tick would sample it, alternating direction sweep by
// sweep. The turning point that ends a sweep is seen only once the pointer has come back, so a
// last short step back closes the final sweep.
struct Pointer {
    double x = 500;
    double y = 300;
    double t = 1000;
    double direction = 1;

    void sweep(StrokeCheck& check, const std::vector<Sweep>& sweeps)
    {
        if (!check.start)
            check.add(x, y, t);
        for (const Sweep& s : sweeps) {
            constexpr int steps = 10;
            const double x0 = x;
            const double t0 = t;
            for (int i = 1; i <= steps; ++i) {
                x = x0 + direction * s.length * i / steps;
                t = t0 + s.duration * i / steps;
                check.add(x, y + s.wobble * (i % 2), t);
            }
            direction = -direction;
        }
    }

    void close(StrokeCheck& check)
    {
        x += direction * 2;
        t += 0.05;
        check.add(x, y, t);
    }
};

std::vector<Sweep> repeated(int n, Sweep s)
{
    return std::vector<Sweep>(n, s);
}

std::vector<Sweep> varied(const std::vector<double>& lengths, const std::vector<double>& durations, double wobble)
{
    std::vector<Sweep> sweeps;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        sweeps.push_back({lengths[i], durations[i % durations.size()], wobble});
    return sweeps;
}

}   // namespace

struct VerdictCase {
    const char* name;
    std::vector<Sweep> sweeps;
    bool robotic;
};

class StrokeCheckVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(StrokeCheckVerdict, TellsAHandFromAMachine)
{
    const VerdictCase& c = GetParam();
    StrokeCheck check;
    Pointer pointer;
    pointer.sweep(check, c.sweeps);
    pointer.close(check);
    EXPECT_EQ(check.strokes.size(), std::min<std::size_t>(c.sweeps.size(), 8));
    EXPECT_EQ(check.isRobotic, c.robotic);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrokeCheckVerdict, testing::Values(
    VerdictCase{"FiveIdenticalAreTooFew", repeated(5, {120, 0.6, 2}), false},
    VerdictCase{"SixIdentical", repeated(6, {120, 0.6, 2}), true},
    VerdictCase{"SixDifferentButLevel", varied({50, 120, 80, 200, 60, 150}, {0.5, 0.9, 0.7}, 0), true},
    VerdictCase{"SixDifferentWithWobble", varied({50, 120, 80, 200, 60, 150}, {0.5, 0.9, 0.7}, 2), false},
    VerdictCase{"LengthsCloseDurationsVaryByAFifth", varied({100, 104, 100, 104, 100, 104}, {0.8, 1.2}, 2), false},
    VerdictCase{"LengthsCloseDurationsVaryByAFifthLevel", varied({100, 104, 100, 104, 100, 104}, {0.8, 1.2}, 0), true},
    VerdictCase{"LengthsAndDurationsClose", varied({100, 104, 100, 104, 100, 104}, {1.0, 1.1}, 2), true},
    VerdictCase{"RiseJustUnderHalfAPoint", varied({50, 120, 80, 200, 60, 150}, {0.5, 0.9, 0.7}, 0.49), true},
    VerdictCase{"RiseOfHalfAPoint", varied({50, 120, 80, 200, 60, 150}, {0.5, 0.9, 0.7}, 0.5), false},
    VerdictCase{"OnlyTheNewestEightAreJudged", varied({50, 120, 100, 100, 100, 100, 100, 100, 100, 100}, {0.6}, 2), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrokeCheckTest, StrokesRunFromTurningPointToTurningPoint)
{
    StrokeCheck check;
    check.add(0, 10, 0);
    check.add(1, 10, 0.1);   // 1 point sets no direction
    EXPECT_EQ(check.direction, 0);
    check.add(5, 12, 0.2);
    EXPECT_EQ(check.direction, 1);
    check.add(30, 9, 0.5);
    check.add(29, 20, 0.6);   // back by exactly 1 point: not a turn, and ignored for the rise
    EXPECT_TRUE(check.strokes.empty());
    check.add(30.5, 10, 0.7);
    check.add(29.49, 50, 0.8);   // back by 1.01 points: a turn
    ASSERT_EQ(check.strokes.size(), 1u);
    EXPECT_EQ(check.strokes[0], (StrokeCheck::Stroke{30.5, 0.7, 20 - 9, 0.7}));
    EXPECT_EQ(check.direction, -1);
    EXPECT_EQ(check.start, (StrokeCheck::Mark{30.5, 0.7}));
    EXPECT_EQ(check.low, 50);
    EXPECT_EQ(check.high, 50);
}

TEST(StrokeCheckTest, StrokesOlderThanAMinuteStopCounting)
{
    // Six slow level strokes: the first ends one stroke after the start, the sixth turn is seen
    // five strokes and a step later, so the first counts only while five strokes last under 60 s.
    const struct { double duration; std::size_t counted; bool robotic; } cases[] = {
        {11.9, 6, true}, {12.1, 5, false}};
    for (const auto& c : cases) {
        StrokeCheck check;
        Pointer pointer;
        pointer.sweep(check, repeated(6, {120, c.duration, 0}));
        pointer.close(check);
        EXPECT_EQ(check.strokes.size(), c.counted) << c.duration;
        EXPECT_EQ(check.isRobotic, c.robotic) << c.duration;
    }
}

TEST(StrokeCheckTest, LeavingForgetsOnlyTheStrokeInProgress)
{
    StrokeCheck check;
    Pointer pointer;
    pointer.sweep(check, repeated(6, {120, 0.6, 2}));
    pointer.close(check);
    ASSERT_TRUE(check.isRobotic);
    pointer.sweep(check, repeated(1, {40, 0.2, 2}));   // half a different stroke, then away

    check.leave();
    EXPECT_FALSE(check.start);
    EXPECT_TRUE(check.isRobotic);   // the verdict holds until a later turn judges again
    EXPECT_EQ(check.strokes.size(), 6u);

    pointer.x = 2000;   // comes back somewhere else
    pointer.t += 5;
    pointer.sweep(check, repeated(1, {30, 0.1, 2}));
    EXPECT_TRUE(check.isRobotic);
    pointer.close(check);
    ASSERT_EQ(check.strokes.size(), 7u);
    EXPECT_EQ(check.strokes.back().length, 30);   // it starts at the new position
    EXPECT_FALSE(check.isRobotic);
}

TEST(StrokeCheckTest, VerdictFallsBackWhenTooFewStrokesRemain)
{
    StrokeCheck check;
    Pointer pointer;
    pointer.sweep(check, repeated(6, {120, 0.6, 2}));
    pointer.close(check);
    ASSERT_TRUE(check.isRobotic);
    check.leave();
    pointer.t += 120;
    pointer.sweep(check, repeated(2, {120, 0.6, 2}));
    pointer.close(check);
    EXPECT_EQ(check.strokes.size(), 2u);
    EXPECT_FALSE(check.isRobotic);
}

TEST(StrokeCheckTest, Spread)
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    EXPECT_EQ(StrokeCheck::spread({}), infinite);
    EXPECT_EQ(StrokeCheck::spread(std::vector<double>{-1, 1}), infinite);
    EXPECT_EQ(StrokeCheck::spread(std::vector<double>{-3, -3}), infinite);
    EXPECT_EQ(StrokeCheck::spread(std::vector<double>{std::nan(""), 2}), infinite);
    EXPECT_EQ(StrokeCheck::spread(std::vector<double>{4, 4, 4}), 0);
    EXPECT_DOUBLE_EQ(StrokeCheck::spread(std::vector<double>{1, 3}), 0.5);
}
