/*
 * Checks the session clock arithmetic at ordinary values and at both ends of the 64-bit range:
 * when a token is due for refresh, when it expires and how long to wait. One suite runs a single
 * comparison over a table of named cases; the other covers sums, differences and waits that would
 * not fit. Times are plain integers measured against one fixed now, so the tests read no clock.
 */
#include "Platform/HostedClient/SessionTiming.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using namespace Platform::SessionTiming;

constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t now = 1'700'000'000;

struct RefreshCase {
    const char* name;
    std::int64_t expiresAt;
    std::optional<std::int64_t> lifetime;
    std::int64_t margin;
    std::int64_t refreshAt;
};

class RefreshTime : public testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshTime, IsTheMarginAheadButNotBeforeHalfTheLifetime)
{
    const RefreshCase& c = GetParam();
    EXPECT_EQ(refreshAt(c.expiresAt, c.lifetime, c.margin), c.refreshAt);
}

// With an expiry 30 ahead and a lifetime of 30, a margin of 60 would ask for a refresh before the
// token was issued; half the lifetime wins and gives now + 15. A negative margin counts as none.
INSTANTIATE_TEST_SUITE_P(Cases, RefreshTime, testing::Values(
    RefreshCase{"StoredSessionUsesTheMargin", now + 3600, std::nullopt, 60, now + 3540},
    RefreshCase{"HourLongToken", now + 3600, 3600, 60, now + 3540},
    RefreshCase{"IssuedInsideTheMargin", now + 30, 30, 60, now + 15},
    RefreshCase{"NoLifetimeAtAll", now, 0, 60, now},
    RefreshCase{"NegativeLifetime", now - 5, -5, 60, now - 5},
    RefreshCase{"NegativeMargin", now + 100, std::nullopt, -60, now + 100},
    RefreshCase{"EarliestExpiry", minValue, std::nullopt, 60, minValue},
    RefreshCase{"LatestExpiry", maxValue, maxValue, 60, maxValue - 60},
    RefreshCase{"LargestMargin", minValue + 10, std::nullopt, maxValue, minValue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionTiming, ExpiryAndWaitsSaturateAtTheLimits)
{
    EXPECT_EQ(expiry(now, 3600), now + 3600);
    EXPECT_EQ(expiry(now, maxValue), maxValue);
    EXPECT_EQ(expiry(-now, minValue), minValue);
    EXPECT_EQ(expiry(maxValue, maxValue), maxValue);

    EXPECT_EQ(wait(now + 90, now), 90);
    EXPECT_EQ(wait(now - 90, now), 0);
    // The true difference does not fit in 64 bits, so the wait is capped.
    EXPECT_EQ(wait(maxValue, minValue), longestWait);
    EXPECT_EQ(wait(minValue, maxValue), 0);
    // The smallest value has no positive counterpart, so negating it first would overflow.
    EXPECT_EQ(saturatingSubtract(0, minValue), maxValue);
    EXPECT_EQ(saturatingAdd(minValue, -1), minValue);
}

}   // namespace
