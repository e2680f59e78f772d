/*
 * Checks the rules that need neither camera nor thread: when the next read is due, and how the
 * hands and faces found in a frame become one reading.
 */
#include "App/Capture/FrameReading.h"
#include "App/Capture/ReadThrottle.h"

#include <gtest/gtest.h>

namespace {

using Platform::Vision;

struct ThrottleCase {
    const char* name;
    double lastRead;
    double now;
    bool due;
};
class Throttle : public testing::TestWithParam<ThrottleCase> {};
TEST_P(Throttle, ReadsAtMostEveryTenthOfASecond)
{
    const ThrottleCase& c = GetParam();
    EXPECT_EQ(ReadThrottle{c.lastRead}.isDue(c.now), c.due);
}
// In doubles 5.1 - 5 is slightly less than 0.1, so the case at exactly an interval fails if the
// throttle simply compares that difference with 0.1.
INSTANTIATE_TEST_SUITE_P(Cases, Throttle, testing::Values(
    ThrottleCase{"NeverRead", 0, 0.1, true}, ThrottleCase{"JustRead", 5, 5.05, false},
    ThrottleCase{"ExactlyAnInterval", 5, 5.1, true}, ThrottleCase{"LongAfter", 5, 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReading, TheWidestFaceWinsAndTheFirstOfEqualOnes)
{
    EXPECT_EQ(FrameReading::widestFace({}), std::nullopt);
    // The narrow face has the larger area, 0.04 against 0.03, so the test tells width from area.
    const QRectF narrow(0.1, 0.1, 0.1, 0.4), wide(0.5, 0.5, 0.3, 0.1), alsoWide(0.0, 0.0, 0.3, 0.3);
    EXPECT_EQ(FrameReading::widestFace({narrow, wide, alsoWide}), wide);
    EXPECT_EQ(FrameReading::widestFace({alsoWide, narrow, wide}), alsoWide);
}

// A straight hand from the wrist at (x, 0.2) up to fingertips `length` higher.
Vision::HandObservation hand(double x, double length)
{
    Vision::HandObservation seen;
    // Heights repeat every five points: with length 0.5, point 0 is at 0.2, point 2 at 0.45, point
    // 4 at 0.7, and point 5 back at 0.2.
    for (std::size_t j = 0; j < seen.points.size(); ++j)
        seen.points[j] = Vision::HandObservation::Point{QPointF(x, 0.2 + length * double(j % 5) / 4), 0.9F};
    return seen;
}

TEST(FrameReading, ReportsTheLargerOfTwoHandsWithTheFramesAspect)
{
    // The large hand comes second, so taking the first one found would fail.
    const auto small = hand(0.2, 0.2), large = hand(0.7, 0.5);
    const HandCamera::Reading reading = FrameReading::reading(std::vector{small, large}, std::vector<QRectF>{}, QSize(1920, 1080));
    ASSERT_TRUE(reading.pose);
    EXPECT_EQ(*reading.pose, HandGuide::Pose(large, 1920.0 / 1080));
    EXPECT_DOUBLE_EQ(reading.aspect, 1920.0 / 1080);
    EXPECT_FALSE(reading.face);
}

TEST(FrameReading, FailedRequestsFindNothing)
{
    // A height of 0 counts as 1, which gives the aspect 640 / 1 and no division by zero.
    const HandCamera::Reading reading = FrameReading::reading(std::nullopt, std::nullopt, QSize(640, 0));
    EXPECT_FALSE(reading.pose);
    EXPECT_FALSE(reading.face);
    EXPECT_DOUBLE_EQ(reading.aspect, 640.0);
}

}   // namespace
