/*
 * Checks the short-lived point labels shown around the pet. A burst enters through add, which
 * derives its angle and tint and prunes the list; frames then turns the live bursts into
 * positions, opacity, scale and rotation for one clock time and pet size. The time is passed in as
 * a plain number, so the tests pick exact ages and never wait.
 */
#include "Kit/Pet/XPBursts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using std::numbers::pi;

TEST(XPBurstsTest, AnglesStepByTheGoldenRatioAndTintsCycle)
{
    XPBursts b;
    for (int i = 1; i <= 12; ++i)
        b.add(i, 100);
    ASSERT_EQ(b.bursts.size(), 12u);
    EXPECT_EQ(b.bursts[0].tint, 1);
    EXPECT_NEAR(b.bursts[0].angle, 2.0242, 1e-4);
    EXPECT_EQ(b.bursts[5].tint, 0);
    EXPECT_EQ(b.bursts[11].tint, 0);
    for (const auto& burst : b.bursts) {
        EXPECT_GE(burst.angle, -0.35);
        EXPECT_LE(burst.angle, pi + 0.35);
        // For 1 point this is 0.618034 * (pi + 0.7) - 0.35 = 2.0242. For 2 points the product
        // 1.236068 keeps only its fraction, 0.236068, so the angle stays in range.
        EXPECT_NEAR(burst.angle, std::fmod(burst.points * 0.618034, 1) * (pi + 0.7) - 0.35, 1e-12);
    }
}

TEST(XPBurstsTest, TheSeventeenthLiveBurstDropsTheOldest)
{
    // The bursts share one birth time, so age removes none of them and only the limit of 16 can.
    XPBursts b;
    for (int i = 1; i <= 17; ++i)
        b.add(i, 100);
    ASSERT_EQ(b.bursts.size(), 16u);
    EXPECT_EQ(b.bursts.front().points, 2);
    EXPECT_EQ(b.bursts.back().points, 17);
    EXPECT_EQ(b.count, 17);
}

TEST(XPBurstsTest, AddingDropsTheDeadAndShowingIgnoresThem)
{
    XPBursts b;
    EXPECT_FALSE(b.showing(0));
    b.add(3, 10);
    EXPECT_TRUE(b.showing(10));
    EXPECT_TRUE(b.showing(11.5));
    EXPECT_FALSE(b.showing(11.5 + 1e-9));
    EXPECT_FALSE(b.showing(9.99));
    EXPECT_EQ(b.bursts.size(), 1u);   // nothing is dropped by time alone

    // The burst born at 10 is now 2 old, past the lifetime of 1.5, so add removes it.
    b.add(1, 12);
    ASSERT_EQ(b.bursts.size(), 1u);
    EXPECT_EQ(b.bursts[0].points, 1);
    EXPECT_EQ(b.bursts[0].tint, 2);   // the count goes on across drops
    b.add(2, 5);                      // the clock went back: the burst born at 12 lies in the future
    ASSERT_EQ(b.bursts.size(), 1u);
    EXPECT_EQ(b.bursts[0].born, 5);
}

struct BurstCase {
    const char* name;
    double age;
    double opacity;
    double scale;
};

class XPBurstTimings : public testing::TestWithParam<BurstCase> {};

TEST_P(XPBurstTimings, PopsSettlesAndFades)
{
    const BurstCase& c = GetParam();
    XPBursts b;
    b.add(4, 0);
    const auto frames = b.frames(c.age, 100, 80);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].points, 4);
    EXPECT_EQ(frames[0].tint, 1);
    EXPECT_NEAR(frames[0].opacity, c.opacity, 1e-9);
    EXPECT_NEAR(frames[0].scale, c.scale, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, XPBurstTimings, testing::Values(
    BurstCase{"Born", 0, 0, 0},
    BurstCase{"FadingIn", 0.04, 0.5, 1.25 / 3},
    BurstCase{"FullyIn", 0.08, 1, 1.25 * 2 / 3},
    BurstCase{"PoppedUp", 0.12, 1, 1.25},
    BurstCase{"SettlingBack", 0.21, 1, 1.125},
    BurstCase{"Settled", 0.3, 1, 1},
    BurstCase{"FadeStarts", 0.9, 1, 1},
    BurstCase{"FadingOut", 1.2, 0.5, 1},
    BurstCase{"AtLifetime", 1.5, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XPBurstsTest, LabelsStartOutsideThePetAndMoveOutAndUp)
{
    XPBursts b;
    // Set directly, in the order born, points, angle, tint, because add would derive the angle; 0
    // and pi / 2 separate the sideways offset from the upward one.
    b.bursts = {{0, 1, 0, 0}, {0, 2, pi / 2, 1}};
    const auto born = b.frames(0, 100, 80);
    ASSERT_EQ(born.size(), 2u);
    EXPECT_NEAR(born[0].x, 58, 1e-9);   // half the width and 8 points out
    EXPECT_NEAR(born[0].y, 0, 1e-9);
    EXPECT_NEAR(born[1].x, 0, 1e-9);
    EXPECT_NEAR(born[1].y, 46, 1e-9);   // half the height and 6 points up

    const auto last = b.frames(1.5, 100, 80);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_NEAR(last[0].x, 72, 1e-9);
    EXPECT_NEAR(last[0].y, 16, 1e-9);
    EXPECT_NEAR(last[1].y, 16 + 60, 1e-9);
    EXPECT_NEAR(last[0].rotation, 0, 1e-12);   // the wobble has died out

    const auto mid = b.frames(0.75, 100, 80);
    // Half the lifetime is left at 0.75, and its cube is 0.125, so the label has covered 0.875 of
    // its way out: 58 + 12.25 = 70.25.
    const double eased = 1 - 0.125;
    EXPECT_NEAR(mid[0].x, 58 + 14 * eased, 1e-9);
    EXPECT_NEAR(mid[1].rotation, 0.5 * 9 * std::sin(7 * 0.75 + 3 * pi / 2), 1e-9);
    EXPECT_NEAR(mid[1].twinkle, 0.5 + 0.5 * std::sin(14 * 0.75 + pi / 2), 1e-9);

    EXPECT_TRUE(b.frames(1.5 + 1e-9, 100, 80).empty());
}
