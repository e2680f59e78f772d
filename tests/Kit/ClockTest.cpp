/*
 * Checks how Date, which counts seconds from the start of 2001 in UTC, converts to and from the
 * system clock, and how the real and the manual clock keep wall time apart from monotonic time.
 */
#include "Kit/Clock.h"
#include "Kit/Date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

TEST(DateTest, ReferenceDateIsTheStartOf2001InUtc)
{
    using namespace std::chrono;
    const sys_days start2001 = year{2001} / January / 1;
    EXPECT_EQ(Date::fromSystem(start2001).seconds, 0);
    EXPECT_EQ(Date::fromUnix(978307200).seconds, 0);
    EXPECT_EQ(Date{86400.5}.toSystem(), start2001 + days{1} + milliseconds{500});
}

TEST(DateTest, MomentsBeyondTheSystemClockSaturate)
{
    using clock = std::chrono::system_clock;
    const double inf = std::numeric_limits<double>::infinity();
    // A system clock of 64-bit nanoseconds ends about 9.22e9 seconds after 1970. 9.3e9 counts from
    // 2001, so with the offset of 978307200 it lies near 1.03e10, past the end.
    for (const double seconds : {9.3e9, 1e12, 1e300, inf})
        EXPECT_EQ(Date{seconds}.toSystem(), clock::time_point::max()) << seconds;
    for (const double seconds : {-1e11, -1e12, -1e300, -inf})
        EXPECT_EQ(Date{seconds}.toSystem(), clock::time_point::min()) << seconds;
    EXPECT_EQ(Date{std::numeric_limits<double>::quiet_NaN()}.toSystem(), clock::time_point());
    // Just inside the range the conversion is still exact.
    const Date late{9.2e9 - Date::unixOffset};
    EXPECT_EQ(late.toSystem().time_since_epoch(), std::chrono::seconds(9'200'000'000));
}

TEST(DateTest, RoundTripsThroughTheSystemClockToTheMicrosecond)
{
    // A double of this size has steps of about 1.2e-7, so a microsecond is a tolerance it can
    // meet.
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
    // Moves both clocks: 100 becomes 101.5 and 5 becomes 6.5.
    clock.advance(1.5);
    EXPECT_EQ(clock.now(), Date{101.5});
    EXPECT_EQ(clock.monotonic(), 6.5);
    clock.jumpWallClock(-3600);
    EXPECT_EQ(clock.now(), Date{101.5 - 3600});
    EXPECT_EQ(clock.monotonic(), 6.5);
}
