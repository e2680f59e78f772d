#include "Kit/Sensor/LightSensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Event = SensorEngine::Event;
using HandOver = LightSensor::HandOver;
using Status = LightSensor::Status;

namespace {

// A loop that has learned a room of `room` lux and handed it over at time 0.
LightSensor::Loop inRoom(double room)
{
    LightSensor::Loop loop;
    const std::optional<HandOver> first = loop.read(room, 0);
    EXPECT_EQ(first, (HandOver{Status::armed(), room, room, {}}));
    return loop;
}

LightSensor::Loop coveredInRoom(double room, double hand)
{
    LightSensor::Loop loop = inRoom(room);
    loop.read(hand, 0);
    loop.read(hand, 0);
    EXPECT_EQ(loop.read(hand, 0), (HandOver{Status::covered(), hand, room, Event::cover}));
    return loop;
}

struct ThrottleCase {
    const char* name;
    double last;      // lux handed over at time 0
    double lux;
    double after;     // seconds
    bool handedOver;
};

}   // namespace

class LightSensorThrottle : public testing::TestWithParam<ThrottleCase> {};

TEST_P(LightSensorThrottle, HandsOverOnlyReadingsThatMovedAfterTheInterval)
{
    const ThrottleCase& c = GetParam();
    LightSensor::Loop loop = inRoom(c.last);
    const std::optional<HandOver> h = loop.read(c.lux, c.after);
    ASSERT_EQ(h.has_value(), c.handedOver);
    if (h) {
        EXPECT_EQ(h->lux, c.lux);
        EXPECT_FALSE(h->event);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LightSensorThrottle, testing::Values(
    ThrottleCase{"OneLuxIsNotEnough", 50, 51, 0.1, false},
    ThrottleCase{"MoreThanOneLuxAfterTheInterval", 50, 51.5, 0.1, true},
    ThrottleCase{"DownwardsCountsToo", 50, 48.5, 0.25, true},
    ThrottleCase{"TooSoon", 50, 80, 0.0625, false},
    ThrottleCase{"OnePercentOfABrightRoomIsNotEnough", 500, 505, 0.25, false},
    ThrottleCase{"MoreThanOnePercent", 500, 505.5, 0.25, true},
    ThrottleCase{"UnchangedForLong", 300, 300, 3600, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LightSensorLoopTest, EventsAreNeverHeldBackByTheThrottle)
{
    LightSensor::Loop loop = coveredInRoom(200, 10);   // all at time 0
    EXPECT_FALSE(loop.read(61, 0));
    EXPECT_FALSE(loop.read(61, 0));
    EXPECT_EQ(loop.read(61, 0), (HandOver{Status::armed(), 61, 200, Event::uncover}));
}

TEST(LightSensorLoopTest, ACoverInADarkRoomShowsAsDark)
{
    LightSensor::Loop loop = inRoom(4);
    std::optional<HandOver> last;
    for (int i = 0; i < 100; ++i)
        last = loop.read(3, 0);
    EXPECT_EQ(last, (HandOver{Status::dark(), 3, 4, Event::cover}));
}

TEST(LightSensorLoopTest, ReadingsWithoutAValueAreNeitherJudgedNorShownNorResetAnything)
{
    LightSensor::Loop loop = inRoom(300);
    for (const double x : {-1.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_FALSE(loop.read(x, 10)) << x;
    // The last lux handed over is still 300: a move of 3 is not more than 1 % of it.
    EXPECT_FALSE(loop.read(303, 10));
    EXPECT_TRUE(loop.read(303.5, 10));
}

TEST(LightSensorLoopTest, RelearningReleasesACoverAndWaitsOutTheInterval)
{
    LightSensor::Loop loop = coveredInRoom(300, 10);
    EXPECT_EQ(loop.relearn(), (HandOver{Status::armed(), {}, {}, Event::uncover}));
    // The next reading is the new room but comes too soon after the cover to be shown.
    EXPECT_FALSE(loop.read(150, 0.0625));
    EXPECT_EQ(loop.read(150.5, 0.125), (HandOver{Status::armed(), 150.5, 150 + 0.3 * 0.5, {}}));

    LightSensor::Loop uncovered = inRoom(300);
    EXPECT_EQ(uncovered.relearn(), (HandOver{Status::armed(), {}, {}, {}}));
    // The first reading after relearning counts as moved, even when it equals the last one shown.
    EXPECT_EQ(uncovered.read(300, 0.25), (HandOver{Status::armed(), 300, 300, {}}));
}

TEST(LightSensorLoopTest, TheEndOfTheSourceReleasesAHeldCover)
{
    EXPECT_EQ(coveredInRoom(300, 10).end(), (HandOver{Status::off(), {}, {}, Event::uncover}));
    EXPECT_EQ(inRoom(300).end(), (HandOver{Status::off(), {}, {}, {}}));
    EXPECT_EQ(LightSensor::Loop().end(), (HandOver{Status::off(), {}, {}, {}}));
}
