/*
 * Checks the timed light sensor test: which step applies at a moment, when a step or the whole run
 * passes, the summary text, and how raw readings become a result. Results are either built by hand
 * with allSteps, to test the verdicts alone, or graded from readings. Those readings come as a
 * list in memory or through writeTrace, which writes a file that grade reads back. The simulated
 * user in follower takes its cue from SensorTest::step, so it stays in line with the step table.
 */
#include "Kit/Sensor/SensorTest.h"

#include "Kit/Sensor/SensorEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

using SensorTest::Hand;
using Readings = std::vector<SensorTest::Reading>;

namespace {

// Every step graded with `readings` readings, covered as its hand asks, except the steps listed.
SensorTest::Result allSteps(double room, std::vector<std::size_t> failing = {})
{
    // Leaves handShare and leanShare unset, so the summary omits both unless a test fills them in.
    SensorTest::Result result;
    for (std::size_t i = 0; i < SensorTest::steps.size(); ++i) {
        const SensorTest::Step& s = SensorTest::steps[i];
        const bool fail = std::find(failing.begin(), failing.end(), i) != failing.end();
        // A failing step gets the opposite of what its hand asks: an `on` step counts as never
        // covered (0.0), the others as covered throughout (1.0). The 50 readings matter too, since
        // a step without readings fails whatever its share.
        const bool covered = (s.hand == Hand::on) != fail;
        result.steps.push_back({s, 50, covered ? 1.0 : 0.0});
    }
    result.room = room;
    return result;
}

// A trace file as the recorder writes it, ten readings a second from 0 to `until` seconds.
std::string writeTrace(const QTemporaryDir& dir, const std::function<double(double)>& luxAt, double until,
                       const std::string& tail = {})
{
    const std::string path = dir.filePath(QStringLiteral("run.wbtrace")).toStdString();
    std::ofstream out(path);
    out << "# wickbeam trace v1\n";
    // The end is excluded: 60 seconds give 600 lines, the last at 59.9, and 0 leaves the header
    // alone. Counting in whole numbers keeps rounding errors from adding up.
    for (int i = 0; i / 10.0 < until; ++i) {
        char line[64];
        // The trace holds milliseconds while luxAt takes seconds, so i = 125 is written as 12500.0
        // and asks for the light at 12.5.
        std::snprintf(line, sizeof line, "%.1f %.2f\n", i * 100.0, luxAt(i / 10.0));
        out << line;
    }
    out << tail;
    return path;
}

// A user who follows every prompt in a room of 300 lux.
double follower(double t)
{
    // Outside the test there is no step, and the hand counts as off, giving the open room's 300
    // lux.
    const std::optional<SensorTest::Step> s = SensorTest::step(t);
    switch (s ? s->hand : Hand::off) {
    case Hand::on:
        // 12 of 300 lux is the 4% let through in the expected summary, and 240 of 300 is its 80%
        // for leaning in.
        return 12;
    case Hand::near:
        return 240;
    case Hand::off:
        break;
    }
    return 300;
}

}   // namespace

TEST(SensorTestTest, StepHoldsItsStartButNotItsEnd)
{
    const struct {
        double t;
        std::optional<std::size_t> step;
    } cases[] = {{-0.5, {}}, {0, 0}, {9.99, 0}, {10, 1}, {39.99, 5}, {59.99, 7}, {60, {}}, {std::nan(""), {}}};
    for (const auto& c : cases) {
        const std::optional<SensorTest::Step> s = SensorTest::step(c.t);
        ASSERT_EQ(s.has_value(), c.step.has_value()) << c.t;
        if (c.step) {
            EXPECT_EQ(*s, SensorTest::steps[*c.step]) << c.t;
        }
    }
}

TEST(SensorTestTest, StepPassesOnItsShareOfCoveredReadings)
{
    const auto& on = SensorTest::steps[1];
    const auto& off = SensorTest::steps[2];
    const auto& near = SensorTest::steps[5];
    // An `on` step needs a share of at least 0.8, while `off` and `near` steps allow at most 0.1.
    // Both limits themselves pass.
    EXPECT_TRUE((SensorTest::StepResult{on, 10, 0.8}.passed()));
    EXPECT_FALSE((SensorTest::StepResult{on, 10, 0.79}.passed()));
    EXPECT_TRUE((SensorTest::StepResult{off, 10, 0.1}.passed()));
    EXPECT_FALSE((SensorTest::StepResult{off, 10, 0.11}.passed()));
    EXPECT_TRUE((SensorTest::StepResult{near, 10, 0}.passed()));
    EXPECT_FALSE((SensorTest::StepResult{near, 10, 0.11}.passed()));
    // A share of 0 would suit an `off` step, but without readings there is nothing to grade, so it
    // fails.
    EXPECT_FALSE((SensorTest::StepResult{off, 0, 0}.passed()));
}

TEST(SensorTestTest, ADarkRoomFailsEvenWhenEveryStepPasses)
{
    // The limit is 10 lux: 9.9 is too dark and 10 is enough. Darkness overrides the steps, so
    // passed() still counts 8 while allPassed() is false and the summary gives only the advice.
    const SensorTest::Result dark = allSteps(9.9);
    EXPECT_EQ(dark.passed(), 8);
    EXPECT_TRUE(dark.tooDark());
    EXPECT_FALSE(dark.allPassed());
    EXPECT_EQ(dark.summary(), "Too dark to test: turn on a light and try again.");
    EXPECT_TRUE(allSteps(10).allPassed());
    EXPECT_FALSE(allSteps(300, {6}).allPassed());
}

TEST(SensorTestTest, SummaryRoundsHalvesAwayFromZero)
{
    SensorTest::Result result = allSteps(312.4, {2});
    result.handShare = 0.042;
    result.leanShare = 0.815;
    result.updatesPerSecond = 9.87;
    EXPECT_EQ(result.summary(),
              "7 of 8 steps right, room 312 lux, a hand let 4% through, leaning in went down to 82%, 9.9 updates a second");

    // 312.5 and, below, 12.5% lie exactly halfway. Rounding halves to the even neighbour would
    // give 312 and 12 instead of the expected 313 and 13.
    result = allSteps(312.5);
    EXPECT_EQ(result.summary(), "8 of 8 steps right, room 313 lux, 0.0 updates a second");
    result.handShare = 0.125;
    EXPECT_EQ(result.summary(), "8 of 8 steps right, room 313 lux, a hand let 13% through, 0.0 updates a second");
}

TEST(SensorTestTest, GradingSkipsTheGraceAndTheTimeAfterTheTest)
{
    // Step 1 begins at 10 and its first two seconds are grace, so 10 and 11.99 don't count and 12
    // does. The reading at 0 is in step 0's grace too, yet it still sets the room to 300, which
    // makes the hand's share 300 / 300 = 1. The reading at 60 belongs to no step.
    const SensorTest::Result r = SensorTest::grade(Readings{{0, 300}, {10, 300}, {11.99, 300}, {12, 300}, {60, 300}});
    EXPECT_EQ(r.steps[0].readings, 0);
    EXPECT_EQ(r.steps[1].readings, 1);
    EXPECT_EQ(r.steps[7].readings, 0);
    EXPECT_EQ(r.room, 300);
    EXPECT_EQ(r.handShare, 1);
}

TEST(SensorTestTest, HandShareIsTheUpperMedian)
{
    // With an even count the higher middle value is taken: of 30 and 60 that is 60, and 60 / 300 =
    // 0.2. The three values below sort to 30, 60, 90 and give the same middle.
    EXPECT_EQ(SensorTest::grade(Readings{{0, 300}, {12, 30}, {12.1, 60}}).handShare, 0.2);
    EXPECT_EQ(SensorTest::grade(Readings{{0, 300}, {12, 90}, {12.1, 30}, {12.2, 60}}).handShare, 0.2);
    EXPECT_FALSE(SensorTest::grade(Readings{{12, 30}}).handShare);   // no room learned in the first step
}

TEST(SensorTestTest, ReadingsWithoutAValueAreNotGradedButExtendTheSpan)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Negative, NaN and infinite values are not graded, but the -1 at 10 still stretches the span
    // to ten seconds.
    const SensorTest::Result r = SensorTest::grade(Readings{{0, 300}, {3, -1}, {4, nan}, {5, inf}, {6, 200}, {10, -1}});
    EXPECT_EQ(r.steps[0].readings, 1);   // only the reading at 6
    EXPECT_DOUBLE_EQ(r.updatesPerSecond, 0.1);   // one change, 300 to 200, over ten seconds
    // The room moves by 2% of the difference to a new reading, here from 300 to 298, rather than
    // jumping to 200.
    EXPECT_EQ(r.room, 300 + 0.02 * (200 - 300));
}

TEST(SensorTestTest, AUserWhoFollowsThePromptsPassesEveryStep)
{
    QTemporaryDir dir;
    const SensorTest::Result r = SensorTest::grade(writeTrace(dir, follower, 60));
    for (const SensorTest::StepResult& s : r.steps)
        EXPECT_TRUE(s.passed()) << s.step.prompt << ": " << s.readings << " readings, " << s.petted;
    // Ten readings a second from 12.0 to 14.9, after the two seconds of grace.
    EXPECT_EQ(r.steps[1].readings, 30);
    EXPECT_TRUE(r.allPassed());
    EXPECT_EQ(r.summary(), "8 of 8 steps right, room 300 lux, a hand let 4% through, leaning in went down to 80%, "
                           "0.1 updates a second");
}

TEST(SensorTestTest, AHandThatLetsTooMuchLightThroughFailsTheCoverSteps)
{
    QTemporaryDir dir;
    // Only the covered value changes, from 12 to 75 lux, which is 25% of 300. That is too much to
    // count as covered, so the three cover steps fail and the other five pass.
    const auto leaky = [](double t) { return follower(t) == 12 ? 75.0 : follower(t); };
    const SensorTest::Result r = SensorTest::grade(writeTrace(dir, leaky, 60));
    EXPECT_EQ(r.passed(), 5);
    EXPECT_FALSE(r.steps[1].passed());
    EXPECT_EQ(r.summary(), "5 of 8 steps right, room 300 lux, a hand let 25% through, leaning in went down to 80%, "
                           "0.1 updates a second");
}

TEST(SensorTestTest, AnEmptyTraceIsTooDark)
{
    QTemporaryDir dir;
    // The file holds just its header, which is valid but has no readings. The shares then stay
    // unset and the rate is 0 instead of a division by an empty span.
    const SensorTest::Result r = SensorTest::grade(writeTrace(dir, follower, 0));
    for (const SensorTest::StepResult& s : r.steps) {
        EXPECT_EQ(s.readings, 0);
        EXPECT_FALSE(s.passed());
    }
    EXPECT_EQ(r.room, 0);
    EXPECT_FALSE(r.handShare);
    EXPECT_FALSE(r.leanShare);
    EXPECT_EQ(r.updatesPerSecond, 0);
    EXPECT_EQ(r.summary(), "Too dark to test: turn on a light and try again.");
}

TEST(SensorTestTest, AMalformedLineEndsTheReadingsGraded)
{
    QTemporaryDir dir;
    // The good lines run from 0 to 12.9. The line at 14 seconds is well formed and would be an
    // eleventh reading for step 1, so the count of 10 shows that grading stopped at the bad line
    // and kept what came before it.
    const SensorTest::Result r = SensorTest::grade(writeTrace(dir, follower, 13, "13000.0 oops\n14000.0 12.00\n"));
    // From 2.0 to 9.9, since step 0 has two seconds of grace as well.
    EXPECT_EQ(r.steps[0].readings, 80);
    EXPECT_EQ(r.steps[1].readings, 10);   // 12.0 to 12.9
    EXPECT_EQ(r.steps[2].readings, 0);
}

TEST(SensorTestTest, AMissingTraceThrowsTheReadersMessage)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("missing.wbtrace")).toStdString();
    try {
        (void)SensorTest::grade(path);
        FAIL() << "no error";
    } catch (const SensorEngine::Error& e) {
        EXPECT_EQ(e.text(), "cannot read " + path + ": No such file or directory");
    }
}
