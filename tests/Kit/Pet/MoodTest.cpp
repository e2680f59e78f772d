/*
 * Checks how the pet's happiness moves with time and how an activity, a gloom value and a label
 * are derived from it. Time enters only through the dates passed in: advance charges the time
 * since the last update to the state that held until then, and only afterwards applies the new
 * petting flag. The end of a petting spell leaves a date behind, from which activity works out
 * glowing and, together with the waking date, falling asleep. The coded form is checked for a
 * lossless round trip and for refusing bad input.
 */
#include "Kit/Pet/Mood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Activity = Mood::Activity;

namespace {

Mood inSpell(double happiness, Date since)
{
    Mood m(happiness, since);
    // The step has zero length, so it opens the spell at the given date and leaves happiness as it
    // was.
    m.advance(since, true);
    return m;
}

}   // namespace

TEST(MoodTest, NewMoodClampsHappiness)
{
    EXPECT_EQ(Mood(1.7, Date{0}).happiness, 1);
    EXPECT_EQ(Mood(-0.3, Date{0}).happiness, 0);
    // NaN fails every comparison, so an ordinary clamp could let it through; here it has to end up
    // as 0.
    EXPECT_EQ(Mood(std::nan(""), Date{0}).happiness, 0);
    EXPECT_FALSE(Mood(0.5, Date{0}).isPetted());
}

TEST(MoodTest, FillsDuringASpellAndDrainsOtherwise)
{
    Mood half = inSpell(0.5, Date{100});
    // Petting fills at 1/12 a second, so 3 s add 0.25 and 12 s fill an empty mood.
    half.advance(Date{103}, true);
    EXPECT_NEAR(half.happiness, 0.75, 1e-12);

    Mood empty = inSpell(0, Date{100});
    empty.advance(Date{112}, true);
    EXPECT_NEAR(empty.happiness, 1, 1e-12);

    Mood full(1, Date{0});
    // Outside a spell the drain is 0.02 an hour, which empties a full mood in 50 hours; longer
    // spans stop at exactly 0.
    full.advance(Date{50 * 3600}, false);
    EXPECT_NEAR(full.happiness, 0, 1e-12);
    full.advance(Date{500 * 3600}, false);
    EXPECT_EQ(full.happiness, 0);
}

TEST(MoodTest, StartStepDrainsAndEndStepFills)
{
    Mood m(0.5, Date{10});
    // The flag describes the state from now on. The 0.1 s before it was not petting and still
    // drains, and in the same way the second that ends with false below still fills.
    m.advance(Date{10.1}, true);
    EXPECT_NEAR(m.happiness, 0.5 - 0.1 / 3600 * 0.02, 1e-15);
    EXPECT_EQ(m.pettingSince, Date{10.1});

    m.advance(Date{11.1}, false);
    EXPECT_NEAR(m.happiness, 0.5 - 0.1 / 3600 * 0.02 + 1.0 / 12, 1e-12);
    EXPECT_FALSE(m.pettingSince);
    EXPECT_EQ(m.lastPetted, Date{11.1});
}

TEST(MoodTest, ClockGoingBackChangesNothingButUpdated)
{
    Mood m(0.4, Date{1000});
    // The update date follows the clock back, so the next step is measured from 900 and does not
    // have to wait until 1000 is reached again.
    m.advance(Date{900}, false);
    EXPECT_EQ(m.happiness, 0.4);
    EXPECT_EQ(m.updated, Date{900});
}

TEST(MoodTest, EndPettingStampsTheLastUpdateNotTheCall)
{
    Mood m = inSpell(0.3, Date{50});
    m.advance(Date{60}, true);
    const double happiness = m.happiness;
    // The call takes no date, so the spell ends at the last advance, at 60.
    m.endPetting();
    EXPECT_EQ(m.lastPetted, Date{60});
    EXPECT_EQ(m.happiness, happiness);
    EXPECT_FALSE(m.isPetted());
    const Mood idle = m;
    // With no spell open the call does nothing; in particular it doesn't move the date of the last
    // spell.
    m.endPetting();
    EXPECT_EQ(m, idle);
}

struct ActivityCase {
    const char* name;
    std::optional<double> lastPetted;
    std::optional<double> awakeSince;
    double now;
    Activity expected;
};
class MoodActivity : public testing::TestWithParam<ActivityCase> {};

TEST_P(MoodActivity, FollowsTheLaterOfSpellEndAndWaking)
{
    const ActivityCase& c = GetParam();
    Mood m(0.5, std::nullopt, std::nullopt, Date{0});
    if (c.lastPetted)
        m.lastPetted = Date{*c.lastPetted};
    const auto awake = c.awakeSince ? std::optional(Date{*c.awakeSince}) : std::nullopt;
    EXPECT_EQ(m.activity(Date{c.now}, Mood::defaultSleepAfter, awake), c.expected);
}

// Sleep comes 900 s after the later of the two dates. A spell end at 100 and waking at 200 give
// 1100, while 300 and 200 give 1200. With neither date there is nothing to count from and the pet
// stays awake. Limits are inclusive: at exactly 4 s the glow is over, and at exactly 900 s the pet
// sleeps.
INSTANTIATE_TEST_SUITE_P(Cases, MoodActivity, testing::Values(
    ActivityCase{"GlowingJustBeforeFourSeconds", 100, std::nullopt, 103.9, Activity::glowing},
    ActivityCase{"AwakeAtFourSeconds", 100, std::nullopt, 104, Activity::awake},
    ActivityCase{"AwakeForeverWithoutDates", std::nullopt, std::nullopt, 1e9, Activity::awake},
    ActivityCase{"AwakeJustBeforeSleepLimitFromWaking", 100, 200, 1099.9, Activity::awake},
    ActivityCase{"SleepyAtSleepLimitFromWaking", 100, 200, 1100, Activity::sleepy},
    ActivityCase{"SleepyAfterLimitFromSpell", 300, 200, 1200, Activity::sleepy},
    ActivityCase{"FutureSpellEndGlows", 500, std::nullopt, 100, Activity::glowing},
    ActivityCase{"FutureWakingStaysAwake", std::nullopt, 5000, 100, Activity::awake}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoodTest, ASpellIsPettedAndItsEndGlows)
{
    Mood m = inSpell(0.5, Date{0});
    // An open spell wins over the sleep limit, even 5000 s in.
    EXPECT_EQ(m.activity(Date{5000}, 900, std::nullopt), Activity::petted);
    m.advance(Date{10}, false);
    EXPECT_EQ(m.activity(Date{13.9}, 900, std::nullopt), Activity::glowing);
    EXPECT_EQ(m.activity(Date{14}, 900, std::nullopt), Activity::awake);
}

TEST(MoodTest, GloomAndLabelFollowHappiness)
{
    const auto gloom = [](double h) { return Mood(h, Date{0}).gloom(); };
    EXPECT_EQ(gloom(0.25), 0);
    EXPECT_EQ(gloom(0.9), 0);
    EXPECT_EQ(gloom(0.08), 1);
    EXPECT_EQ(gloom(0), 1);
    // Gloom falls in a straight line from 1 at 0.08 to 0 at 0.25, so the midpoint gives (0.25 -
    // 0.165) / 0.17 = 0.5.
    EXPECT_NEAR(gloom(0.165), 0.5, 1e-12);

    // A threshold belongs to the upper label: 0.1999 is still lonely, 0.2 no longer is.
    const std::pair<double, const char*> labels[] = {
        {0, "lonely"}, {0.1999, "lonely"}, {0.2, "a bit bored"}, {0.45, "content"},
        {0.75, "happy"}, {0.95, "over the moon"}, {1, "over the moon"}};
    for (const auto& [h, label] : labels)
        EXPECT_EQ(Mood(h, Date{0}).label(), label) << h;
}

TEST(MoodTest, CodedFormRoundTripsAndNeedsItsRequiredKeys)
{
    Mood m = inSpell(0.5, Date{12.5});
    m.lastPetted = Date{3};
    EXPECT_EQ(Mood::fromJson(m.toJson()), m);
    EXPECT_EQ(m.toJson(), nlohmann::json::parse(R"({"happiness":0.5,"lastPetted":3,"pettingSince":12.5,"updated":12.5})"));

    const auto bare = Mood::fromJson(nlohmann::json::parse(R"({"happiness":0.4,"updated":7})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->lastPetted);
    EXPECT_FALSE(bare->pettingSince);
    EXPECT_EQ(bare->updated, Date{7});

    // Stored values are taken as they are, without clamping.
    EXPECT_EQ(Mood::fromJson(nlohmann::json::parse(R"({"happiness":1.5,"updated":7})"))->happiness, 1.5);

    // The optional dates may be missing, but one with the wrong type rejects the whole mood
    // instead of being dropped.
    for (const char* bad : {R"({"happiness":0.4})", R"({"updated":7})", R"({"happiness":"0.4","updated":7})",
                            R"({"happiness":0.4,"updated":7,"lastPetted":"x"})", "[]"})
        EXPECT_FALSE(Mood::fromJson(nlohmann::json::parse(bad))) << bad;
}

TEST(MoodTest, ActivityRawValues)
{
    for (const Activity a : {Activity::petted, Activity::glowing, Activity::awake, Activity::sleepy})
        EXPECT_EQ(Mood::activityFromRaw(Mood::rawValue(a)), a);
    EXPECT_EQ(Mood::rawValue(Activity::glowing), "glowing");
    EXPECT_FALSE(Mood::activityFromRaw("Petted"));
    EXPECT_FALSE(Mood::activityFromRaw(""));
}
