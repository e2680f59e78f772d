/*
 * Checks the poses of the pet and of the petting hand, which are computed purely from an activity,
 * the current time, the time the activity began and the gloom. Awake and sleepy motion runs on
 * absolute time, whereas petting, glowing and settling to sleep run on the time since the start.
 * Hops follow a fixed schedule of 9-second windows, and the tests ask hopStart for the actual
 * time. Most checks allow a small tolerance for rounding; exact comparison is kept for inputs that
 * must be treated as identical.
 */
#include "Kit/Pet/PetAnimator.h"

#include "Kit/Pet/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Activity = Mood::Activity;
using std::numbers::pi;

namespace {

void expectPose(const PetPose& actual, const PetPose& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.scaleX, expected.scaleX, tolerance);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, tolerance);
    EXPECT_NEAR(actual.rotation, expected.rotation, tolerance);
    EXPECT_NEAR(actual.lift, expected.lift, tolerance);
    EXPECT_NEAR(actual.opacity, expected.opacity, tolerance);
}

const PetPose stillAt0{1, 1, 0, 0, 1};
// At full gloom the pet is wider, flatter and tilted, even when nothing moves.
const PetPose stillAt1{1.025, 0.94, -4, 0, 1};

}   // namespace

TEST(PetAnimatorTest, AwakeAtTheOriginIsNeutral)
{
    // The neutral pose below relies on time 0 lying before the first hop.
    EXPECT_GT(PetAnimator::hopStart(0), 0);
    expectPose(PetAnimator::pose(Activity::awake, 0, 0, 0, false), stillAt0);
    expectPose(PetAnimator::pose(Activity::awake, 0, 0, 1, false), stillAt1);
}

TEST(PetAnimatorTest, StillPreferenceFreezesAwakeAndSleepy)
{
    for (const double t : {0.0, 3.3, 47.1, 8e8}) {
        expectPose(PetAnimator::pose(Activity::awake, t, 0, 1, true), stillAt1);
        expectPose(PetAnimator::pose(Activity::sleepy, t, 0, 1, true), stillAt1);
        // After 100 s asleep the slump would long be complete, but the still preference leaves it
        // out altogether.
        expectPose(PetAnimator::pose(Activity::sleepy, t, t - 100, 0, true), stillAt0);
    }
}

TEST(PetAnimatorTest, GloomIsClampedAndFutureStartsCountAsNow)
{
    const double t = 123.4;
    EXPECT_EQ(PetAnimator::pose(Activity::awake, t, 0, -2, false), PetAnimator::pose(Activity::awake, t, 0, 0, false));
    EXPECT_EQ(PetAnimator::pose(Activity::awake, t, 0, 5, false), PetAnimator::pose(Activity::awake, t, 0, 1, false));
    EXPECT_EQ(PetAnimator::pose(Activity::petted, t, t + 50, 0, false), PetAnimator::pose(Activity::petted, t, t, 0, false));
    // A gloom that is not a number counts as none.
    EXPECT_EQ(PetAnimator::pose(Activity::awake, t, 0, std::nan(""), false), PetAnimator::pose(Activity::awake, t, 0, 0, false));
}

TEST(PetAnimatorTest, PettedRampsFromBaseToTargets)
{
    const double t = 1000.2;
    // At the very start the petted pose equals the awake one, so the change of activity doesn't
    // make the pet jump.
    expectPose(PetAnimator::pose(Activity::petted, t, t, 0.3, false), PetAnimator::awake(t, 0.3));
    for (const double e : {0.3, 0.5, 0.9}) {
        const auto stroke = PetAnimator::strokePress(e);
        // Gloom has no part in the target although 0.3 is passed in: by 0.3 s the ramp is complete
        // and the base pose no longer counts. At full press the scales are 1.04 and 0.93 and the
        // lift is 0.
        const PetPose target{0.97 + 0.07 * stroke.press, 1.05 - 0.12 * stroke.press, 4 * stroke.glide, 2 - 2 * stroke.press, 1};
        expectPose(PetAnimator::pose(Activity::petted, t + e, t, 0.3, false), target, 1e-12);
    }
}

TEST(PetAnimatorTest, GlowingFadesIntoTheBasePose)
{
    for (const double e : {4.0, 6.5})
        expectPose(PetAnimator::pose(Activity::glowing, 500 + e, 500, 0.2, false), PetAnimator::awake(500 + e, 0.2));
    const double t = 0.7 * 715.25;   // pulse 1: the whole bounce is in the lift
    // The bounce shows even with the still preference set, on top of a base that doesn't move. Its
    // height fades linearly over the 4 s glow, here to 5 * 0.83125 = 4.156.
    const PetPose early = PetAnimator::pose(Activity::glowing, t, t - 0.675, 0, true);
    EXPECT_NEAR(early.lift, 5 * (1 - 0.675 / 4), 1e-9);
    EXPECT_NEAR(early.scaleX, 1, 1e-9);
}

TEST(PetAnimatorTest, SleepySettlesIntoItsSlump)
{
    for (const double t : {77.0, 78.3, 1e6 + 0.1}) {
        // 1.5 s are enough to settle. The breathing follows absolute time in a 5 s cycle, with
        // width and height moving against each other.
        const PetPose p = PetAnimator::pose(Activity::sleepy, t, t - 1.5, 0, false);
        EXPECT_NEAR(p.rotation, -3, 1e-9);
        EXPECT_NEAR(p.lift, 0, 1e-9);
        EXPECT_NEAR(p.opacity, 0.9, 1e-12);
        EXPECT_NEAR(p.scaleX, 1.03 - 0.008 * std::sin(2 * pi * t / 5), 1e-9);
        EXPECT_NEAR(p.scaleY, 0.93 + 0.025 * std::sin(2 * pi * t / 5), 1e-9);
    }
}

TEST(PetAnimatorTest, StrokeCycle)
{
    // One stroke takes 1.3 s. The hand glides from -1 to 1 in 0.78 s, pressing hardest halfway,
    // then returns without pressing; 1.69 is 0.39 s into the second stroke.
    const struct { double e, glide, press; } cases[] = {
        {0, -1, 0}, {0.39, 0, 1}, {0.78, 1, 0}, {1.04, 0, 0}, {1.3, -1, 0}, {1.69, 0, 1}};
    for (const auto& c : cases) {
        const auto s = PetAnimator::strokePress(c.e);
        EXPECT_NEAR(s.glide, c.glide, 1e-9) << c.e;
        EXPECT_NEAR(s.press, c.press, 1e-9) << c.e;
    }
}

TEST(PetAnimatorTest, HandComesInFollowsTheStrokeAndWithdraws)
{
    EXPECT_FALSE(PetAnimator::hand(Activity::awake, 10, 0));
    EXPECT_FALSE(PetAnimator::hand(Activity::sleepy, 10, 0));
    EXPECT_EQ(PetAnimator::hand(Activity::glowing, 10, 10), (HandPose{0, 0, 1, 0}));
    EXPECT_NEAR(PetAnimator::hand(Activity::glowing, 10.175, 10)->reach, 0.5, 1e-12);
    // The hand withdraws within 0.35 s. The start is 0 here because 10.35 - 10 comes out slightly
    // below 0.35 in floating point and would still show a hand.
    EXPECT_FALSE(PetAnimator::hand(Activity::glowing, 0.35, 0));
    EXPECT_FALSE(PetAnimator::hand(Activity::glowing, 20, 10));

    EXPECT_EQ(PetAnimator::hand(Activity::petted, 10, 10), (HandPose{-0.2, 0, 0, -6}));
    const auto mid = PetAnimator::hand(Activity::petted, 10.39, 10);
    ASSERT_TRUE(mid);
    EXPECT_NEAR(mid->x, 0, 1e-9);
    EXPECT_NEAR(mid->press, 1, 1e-9);
    EXPECT_EQ(mid->reach, 1);
}

TEST(PetAnimatorTest, HopsOnlyInsideTheScheduleAndNotWhenGloomy)
{
    for (const double k : {0.0, 1.0, 7.0, 91234567.0}) {
        const double start = PetAnimator::hopStart(k);
        EXPECT_GE(start, 9 * k);
        // The 0.55 s hop ends inside its own window, so hops of neighbouring windows can't
        // overlap.
        EXPECT_LE(start + 0.55, 9 * k + 9);
        EXPECT_FALSE(PetAnimator::hops(start - 0.01, 0, 0));
        EXPECT_TRUE(PetAnimator::hops(start, 0, 0));
        EXPECT_TRUE(PetAnimator::hops(start + 0.55, 0, 0));
        EXPECT_FALSE(PetAnimator::hops(start + 0.56, 0, 0));
        EXPECT_TRUE(PetAnimator::hops(start - 0.25, 0.25, 0));
        EXPECT_FALSE(PetAnimator::hops(start - 0.26, 0.25, 0));
        EXPECT_FALSE(PetAnimator::hops(start + 0.2, 0, 0.9));
    }
    // A hop early in the next window is seen from the end of this one.
    double k = 0;
    while (PetAnimator::hopStart(k + 1) - 9 * (k + 1) > 0.2)
        ++k;
    // The time is 0.05 s before the next window and the hop starts at most 0.2 s into it, so it
    // lies within the 0.25 s look-ahead.
    EXPECT_TRUE(PetAnimator::hops(9 * (k + 1) - 0.05, 0.25, 0));
}

TEST(PetAnimatorTest, HopLiftsThePetScaledByGloom)
{
    const double start = PetAnimator::hopStart(3);
    // Halfway through the hop it is at its highest, 9, and a gloom of 0.5 halves that.
    const double top = start + 0.275;
    const double base = PetAnimator::awake(top, 0).lift;
    EXPECT_NEAR(base, 9, 1e-9);
    EXPECT_NEAR(PetAnimator::awake(top, 0.5).lift, 4.5, 1e-9);
    EXPECT_EQ(PetAnimator::awake(start + 0.6, 0).lift, 0);
}
