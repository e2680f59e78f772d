/*
 * Drives RoomThreshold one lux reading at a time and checks the event that each reading returns.
 * The table cases play runs of equal readings and then compare the learned room, the covered flag
 * and the dark flag. The cases build on each other's rules: the first reading is taken as the
 * room, and the later thresholds are shares of it. The two tests at the end cover readings without
 * a value in the middle of a count, and recalibration with and without a held cover.
 */
#include "Kit/Sensor/RoomThreshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Event = SensorEngine::Event;

namespace {

// `count` readings of one lux value: all but the last return nothing, the last returns `last`.
struct Readings {
    double lux;
    int count;
    // An empty value means that the last reading of the run returns nothing either, so the whole
    // run has to stay silent.
    std::optional<Event> last;
};

struct ThresholdCase {
    const char* name;
    std::vector<Readings> runs;
    std::optional<double> baseline;
    bool covered;
    // In the table this is true only while a cover is held over a room below 10 lux; a dark room
    // without a cover expects false.
    bool inTheDark;
};

std::string describe(std::optional<Event> e)
{
    return !e ? "nothing" : *e == Event::cover ? "cover" : "uncover";
}

}   // namespace

class RoomThresholdCases : public testing::TestWithParam<ThresholdCase> {};

// Checks after every reading, so an event that comes one reading early fails just like one that
// comes late or not at all.
TEST_P(RoomThresholdCases, ReportsEventsOnTheExactReading)
{
    const ThresholdCase& c = GetParam();
    RoomThreshold detector;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
        const Readings& run = c.runs[r];
        for (int i = 1; i <= run.count; ++i) {
            const std::optional<Event> expected = i == run.count ? run.last : std::nullopt;
            const std::optional<Event> got = detector.read(run.lux);
            ASSERT_EQ(describe(got), describe(expected)) << "run " << r << " (" << run.lux << " lux), reading " << i;
        }
    }
    // Has to be an assertion that ends the test, because the baseline is dereferenced below.
    ASSERT_EQ(detector.baseline().has_value(), c.baseline.has_value());
    if (c.baseline) {
        // The room is a running floating-point mix, such as 200 - 0.02 * 160 = 196.8, hence the
        // tolerance.
        EXPECT_NEAR(*detector.baseline(), *c.baseline, 1e-9);
    }
    EXPECT_EQ(detector.covered(), c.covered);
    EXPECT_EQ(detector.inTheDark(), c.inTheDark);
}

// With a room of 200, a cover needs three readings below 40 and a release three above 60; exactly
// 40 or 60 does not count. After the 40 the room is 196.8, whose fifth is 39.36, so the fresh
// streak uses 39. Rooms of 0 and 5 need a hundred readings to cover and more than 15 lux to
// release. At 30 lux, not below a tenth of 200, a long cover ends on reading 3099 with 30 as the
// room; a 19 after 3050 readings makes it wait for a hundred fresh ones.
INSTANTIATE_TEST_SUITE_P(Cases, RoomThresholdCases, testing::Values(
    ThresholdCase{"FirstReadingIsTheRoomNeverACover", {{3, 1, {}}}, 3, false, false},
    ThresholdCase{"DarkRoomOfZeroCoversOnTheHundredthReading", {{0, 1, {}}, {9.9, 100, Event::cover}}, 0, true, true},
    ThresholdCase{"LitRoomCoversOnTheThirdReading", {{200, 1, {}}, {39.9, 3, Event::cover}}, 200, true, false},
    ThresholdCase{"ExactlyACoverShareIsNoCoverAndMovesTheRoomDown",
        {{200, 1, {}}, {39.9, 2, {}}, {40, 1, {}}}, 196.8, false, false},
    ThresholdCase{"ResetStreakNeedsThreeFreshCoverReadings",
        {{200, 1, {}}, {39.9, 2, {}}, {40, 1, {}}, {39, 3, Event::cover}}, 196.8, true, false},
    ThresholdCase{"RoomRisesQuicklyAndSinksSlowly", {{100, 1, {}}, {200, 1, {}}, {50, 1, {}}}, 130 - 0.02 * 80, false, false},
    ThresholdCase{"ReadingEqualToTheRoomLeavesIt", {{200, 1, {}}, {200, 5, {}}}, 200, false, false},
    ThresholdCase{"ExactlyAReleaseShareNeverReleases", {{200, 1, {}}, {10, 3, Event::cover}, {60, 50, {}}}, 200, true, false},
    ThresholdCase{"ThreeReadingsAboveTheReleaseShareRelease",
        {{200, 1, {}}, {10, 3, Event::cover}, {61, 3, Event::uncover}}, 200, false, false},
    ThresholdCase{"AReadingBelowTheReleaseShareStartsTheCountAgain",
        {{200, 1, {}}, {10, 3, Event::cover}, {61, 2, {}}, {59, 1, {}}, {61, 3, Event::uncover}}, 200, false, false},
    ThresholdCase{"DarkRoomReleasesAboveFifteen", {{5, 1, {}}, {5, 100, Event::cover}, {15.1, 3, Event::uncover}}, 5, false, false},
    ThresholdCase{"DarkRoomNeverReleasesAtExactlyFifteen", {{5, 1, {}}, {5, 100, Event::cover}, {15, 50, {}}}, 5, true, true},
    ThresholdCase{"DarkRoomHasNoLongCoverRule", {{5, 1, {}}, {5, 100, Event::cover}, {8, 3200, {}}}, 5, true, true},
    ThresholdCase{"LongDimCoverRelearnsTheRoomOnReading3099",
        {{200, 1, {}}, {30, 3, Event::cover}, {30, 3099, Event::uncover}}, 30, false, false},
    ThresholdCase{"LongCoverBelowATenthLastsUntilARelease",
        {{200, 1, {}}, {8, 3, Event::cover}, {8, 3300, {}}, {61, 3, Event::uncover}}, 200, false, false},
    ThresholdCase{"LongCoverSettlingBelowTenLuxStaysCoveredInADarkRoom",
        {{90, 1, {}}, {9, 3, Event::cover}, {9, 3099, {}}, {15, 20, {}}, {16, 3, Event::uncover}}, 9, false, false},
    ThresholdCase{"ABrightReadingEndsTheDimmedCount",
        {{200, 1, {}}, {30, 3, Event::cover}, {30, 3050, {}}, {19, 1, {}}, {30, 99, {}}, {30, 1, Event::uncover}}, 30, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoomThresholdTest, ReadingsWithoutAValueChangeNothingInAnyState)
{
    // Zero is missing here on purpose: it is a real reading, and the table has a room of 0.
    const double noValue[] = {-1, -0.001, std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    RoomThreshold detector;
    const auto feedNothing = [&](const char* state) {
        for (const double x : noValue) {
            // Comparing with a copy taken before the reading also catches a change that shows in
            // no returned event.
            const RoomThreshold before = detector;
            EXPECT_FALSE(detector.read(x)) << state;
            EXPECT_EQ(detector, before) << state << ", reading " << x;
        }
    };
    feedNothing("learning");
    detector.read(200);
    // 39 is below a fifth of 200, so one of the three cover readings is already counted when the
    // valueless ones arrive.
    detector.read(39);
    feedNothing("uncover counting");
    detector.read(39);
    // The cover streak survived the readings without a value.
    ASSERT_EQ(detector.read(39), Event::cover);
    detector.read(61);
    feedNothing("release counting");
    detector.read(61);
    EXPECT_EQ(detector.read(61), Event::uncover);
}

TEST(RoomThresholdTest, RecalibrateForgetsTheRoomAndReleasesAHeldCover)
{
    RoomThreshold detector;
    detector.read(200);
    // No cover is held, so there is nothing to release, yet the room is forgotten all the same.
    EXPECT_FALSE(detector.recalibrate());
    EXPECT_EQ(detector, RoomThreshold{});

    detector.read(200);
    for (int i = 0; i < 3; ++i)
        detector.read(10);
    ASSERT_TRUE(detector.covered());
    EXPECT_EQ(detector.recalibrate(), Event::uncover);
    EXPECT_EQ(detector, RoomThreshold{});
    EXPECT_FALSE(detector.baseline());
}
