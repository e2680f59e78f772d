/*
 * Checks how often the pet is redrawn: the interval behind the named rates, and the rate chosen
 * for an activity at a given time. The choice runs through a table whose rows place the time
 * relative to a hop, so they don't depend on where the schedule puts that hop. Quick effects,
 * petting and glowing come out fast even with the still flag set; in the awake and sleepy rows
 * without quick effects, that flag stops the drawing.
 */
#include "Kit/Pet/DrawRate.h"

#include "Kit/Pet/PetAnimator.h"

#include <gtest/gtest.h>

#include <string>

using Activity = Mood::Activity;

TEST(DrawRateTest, Intervals)
{
    EXPECT_DOUBLE_EQ(DrawRate(DrawRate::fast).interval(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(DrawRate(DrawRate::idle).interval(), 1.0 / 24);
    EXPECT_DOUBLE_EQ(DrawRate(DrawRate::slow).interval(), 1.0 / 12);
    // A stopped rate still has a finite, non-zero interval of one second.
    EXPECT_DOUBLE_EQ(DrawRate(DrawRate::stopped).interval(), 1);
}

struct RateCase {
    const char* name;
    Activity activity;
    double window;   // the 9-second hop window whose hop the time is measured from
    double fromHop;  // seconds after that hop starts
    // At 0.9 the hop is suppressed, so a time inside it rates idle instead of fast.
    double gloom;
    bool still;
    bool quickEffects;
    DrawRate::Case rate;
};

class DrawRateOf : public testing::TestWithParam<RateCase> {};

TEST_P(DrawRateOf, FollowsWhatMovesOnScreen)
{
    const RateCase& c = GetParam();
    // hopStart gives an absolute time, so a fromHop of -0.25 lands a quarter second before the
    // hop, where the rate is already fast; -0.26 is still idle. At the other end 0.55 counts as
    // hopping and 0.56 does not.
    const double time = PetAnimator::hopStart(c.window) + c.fromHop;
    EXPECT_EQ(DrawRate::of(c.activity, time, c.gloom, c.still, c.quickEffects), c.rate);
}

// Window 3's hop lies mid-window, well away from its neighbours'; window 10's starts 0.17 s into
// its window, so it is seen coming from the end of window 9.
INSTANTIATE_TEST_SUITE_P(Cases, DrawRateOf, testing::Values(
    RateCase{"QuickEffectsWhileAwakeAndStill", Activity::awake, 3, -3, 0, true, true, DrawRate::fast},
    RateCase{"QuickEffectsWhileSleepyAndStill", Activity::sleepy, 3, -3, 0, true, true, DrawRate::fast},
    RateCase{"QuickEffectsWhileAwake", Activity::awake, 3, -3, 0, false, true, DrawRate::fast},
    RateCase{"PettedEvenWhenStill", Activity::petted, 3, -3, 0, true, false, DrawRate::fast},
    RateCase{"GlowingEvenWhenStill", Activity::glowing, 3, -3, 0, true, false, DrawRate::fast},
    RateCase{"AwakeBetweenHops", Activity::awake, 3, -3, 0, false, false, DrawRate::idle},
    RateCase{"AwakeJustBeforeTheLookAhead", Activity::awake, 3, -0.26, 0, false, false, DrawRate::idle},
    RateCase{"AwakeAHopAhead", Activity::awake, 3, -0.25, 0, false, false, DrawRate::fast},
    RateCase{"AwakeMidHop", Activity::awake, 3, 0.3, 0, false, false, DrawRate::fast},
    RateCase{"AwakeAtTheHopsEnd", Activity::awake, 3, 0.55, 0, false, false, DrawRate::fast},
    RateCase{"AwakeAfterTheHop", Activity::awake, 3, 0.56, 0, false, false, DrawRate::idle},
    RateCase{"AwakeHopInTheNextWindow", Activity::awake, 10, -0.2, 0, false, false, DrawRate::fast},
    RateCase{"AwakeTooGloomyToHop", Activity::awake, 3, 0.3, 0.9, false, false, DrawRate::idle},
    RateCase{"AwakeStill", Activity::awake, 3, 0.3, 0, true, false, DrawRate::stopped},
    RateCase{"Sleepy", Activity::sleepy, 3, 0.3, 0, false, false, DrawRate::slow},
    RateCase{"SleepyStill", Activity::sleepy, 3, 0.3, 0, true, false, DrawRate::stopped}),
    [](const auto& info) { return std::string(info.param.name); });
