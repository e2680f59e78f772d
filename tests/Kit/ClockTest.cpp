#include "Kit/Clock.h"
#include "Kit/Date.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(DateTest, ReferenceDateIsTheStartOf2001InUtc)
{
    using namespace std::chrono;
    const sys_days start2001 = year{2001} / January / 1;
    EXPECT_EQ(Date::fromSystem(start2001).seconds, 0);
    EXPECT_EQ(Date::fromUnix(978307200).seconds, 0);
    EXPECT_EQ(Date{86400.5}.toSystem(), start2001 + days{1} + milliseconds{500});
}

TEST(DateTest, RoundTripsThroughTheSystemClockToTheMicrosecond)
{
    const Date d{819123456.789012};
    EXPECT_NEAR(Date::fromSystem(d.toSystem()).seconds, d.seconds, 1e-6);
    EXPECT_LT(Date{1}, Date{2});
    EXPECT_DOUBLE_EQ(Date{10} - Date{4}, 6);
    EXPECT_EQ(Date{10} + 2.5, Date{12.5});
}

TEST(ClockTest, SystemClockIsNearNowAndMonotonicNeverGoesBack)
{
    const SystemClock clock;
    EXPECT_GT(clock.now().seconds, 8e8);   // after 2026
    const double a = clock.monotonic();
    EXPECT_LE(a, clock.monotonic());
}

TEST(ClockTest, ManualClockJumpsTheWallClockWithoutTheMonotonicOne)
{
    ManualClock clock(Date{100}, 5);
    clock.advance(1.5);
    EXPECT_EQ(clock.now(), Date{101.5});
    EXPECT_EQ(clock.monotonic(), 6.5);
    clock.jumpWallClock(-3600);
    EXPECT_EQ(clock.now(), Date{101.5 - 3600});
    EXPECT_EQ(clock.monotonic(), 6.5);
}
