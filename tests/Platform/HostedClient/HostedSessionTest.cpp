/*
 * Checks how a login session is built from a service's reply and from its own stored JSON. A reply
 * gives a lifetime, which is added to the local time passed in; the stored form carries the
 * resulting expiry time instead. Both ways refuse tokens unfit for a header line.
 */
#include "Platform/HostedClient/HostedSession.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using Platform::HostedSession;
using Json = nlohmann::json;

Json reply(const std::string& access, const std::string& refresh)
{
    return Json{{"access_token", access}, {"refresh_token", refresh}, {"expires_in", 3600},
                {"user", {{"id", "8a0f6fb0-5f4d-4c7e-9d5e-0c6a7f4f1f10"}}}};
}

struct TokenCase {
    const char* name;
    std::string access;
    std::string refresh;
};

class UnusableTokens : public testing::TestWithParam<TokenCase> {};

// Such a token would add or end a line of the request's header.
TEST_P(UnusableTokens, CountAsNoSessionFromTheServiceAndFromTheStore)
{
    const TokenCase& c = GetParam();
    EXPECT_EQ(HostedSession::fromReply(reply(c.access, c.refresh), 0), std::nullopt);
    Json stored = reply(c.access, c.refresh);
    // Turned into the stored form, with an expiry time in place of the lifetime, so that the token
    // alone can be the reason for refusal.
    stored.erase("expires_in");
    stored["expires_at"] = 1'700'000'000;
    EXPECT_EQ(HostedSession::fromJson(stored.dump()), std::nullopt);
}

// The NUL case passes its length of 7, as the text would otherwise end at `abc`. The bytes c2 85
// are the control character U+0085 in UTF-8. The refresh token is checked too, although the access
// token beside it is fine.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableTokens, testing::Values(
    TokenCase{"HeaderInAccessToken", "abc\r\nX-Injected: 1", "r1"},
    TokenCase{"LineFeed", "abc\ndef", "r1"},
    TokenCase{"Nul", std::string("abc\0def", 7), "r1"},
    TokenCase{"Tab", "abc\tdef", "r1"},
    TokenCase{"Delete", "abc\x7f", "r1"},
    TokenCase{"Space", "abc def", "r1"},
    TokenCase{"NextLineInUtf8", "abc\xc2\x85", "r1"},
    TokenCase{"Empty", "", "r1"},
    TokenCase{"ControlInRefreshToken", "abc", "r1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostedSession, ExpiresAfterTheLifetimeOnTheLocalClockAndSaturates)
{
    const Json fresh = reply("eyJhbGciOi.J9-_~+/=", "r1");
    const std::optional<HostedSession> session = HostedSession::fromReply(fresh, 1000);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->accessToken, "eyJhbGciOi.J9-_~+/=");
    // The local time 1000 plus the lifetime 3600.
    EXPECT_EQ(session->expiresAt, 4600);
    EXPECT_EQ(session->lifetime, 3600);

    // The service's own expiry time carries its clock; its lifetime decides where it gives one.
    Json both = fresh;
    both["expires_at"] = 99;
    EXPECT_EQ(HostedSession::fromReply(both, 1000)->expiresAt, 4600);
    both.erase("expires_in");
    EXPECT_EQ(HostedSession::fromReply(both, 1000)->expiresAt, 99);
    EXPECT_EQ(HostedSession::fromReply(both, 1000)->lifetime, std::nullopt);

    constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
    Json huge = fresh;
    huge["expires_in"] = maxValue;
    // 1000 plus the largest value would overflow, so the sum stops at the largest value. An
    // unsigned lifetime past the signed range is cut to it as well, and at the other end -1000
    // plus the smallest value stops at the smallest.
    EXPECT_EQ(HostedSession::fromReply(huge, 1000)->expiresAt, maxValue);
    huge["expires_in"] = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(HostedSession::fromReply(huge, 1000)->lifetime, maxValue);
    huge["expires_in"] = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(HostedSession::fromReply(huge, -1000)->expiresAt, std::numeric_limits<std::int64_t>::min());
}

TEST(HostedSession, StoresItsExpiryTimeAndNeverALifetime)
{
    const std::optional<HostedSession> session = HostedSession::fromReply(reply("a1", "r1"), 1000);
    ASSERT_TRUE(session);
    const std::optional<HostedSession> stored = HostedSession::fromJson(session->toJson());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->expiresAt, 4600);
    EXPECT_EQ(stored->lifetime, std::nullopt);
    EXPECT_EQ(stored->accessToken, "a1");

    // A stored lifetime is not ours: the expiry time alone counts.
    Json odd = Json::parse(session->toJson());
    // Leaves a lifetime but no expiry time, which is not enough to tell when a stored session
    // ends.
    odd.erase("expires_at");
    odd["expires_in"] = 60;
    EXPECT_EQ(HostedSession::fromJson(odd.dump()), std::nullopt);
}

}   // namespace
