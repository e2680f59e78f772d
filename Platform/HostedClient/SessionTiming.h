#pragma once

// When the hosted client refreshes its session's access token. Pure rules on seconds of the local
// clock that saturate at the limits of 64 bits, so that no value from the service or the store
// can overflow them.

#include <chrono>
#include <cstdint>
#include <optional>

namespace Platform::SessionTiming {

// No refresh starts sooner than this after the one before, however the clock and the token look.
inline constexpr std::chrono::seconds refreshSpacing{5};
// The refresh timer waits at most this long at a time and then looks again.
inline constexpr std::int64_t longestWait = 24 * 3600;

[[nodiscard]] std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
[[nodiscard]] std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b);

// When a token given `lifetime` seconds at `now` expires, on the local clock: the service's own
// expiry time would carry the difference between its clock and ours.
[[nodiscard]] std::int64_t expiry(std::int64_t now, std::int64_t lifetime);
// When a token that expires at `expiresAt` is due for a refresh: `margin` seconds before, but not
// before half the lifetime the service gave has passed, so that a token issued already inside the
// margin is not refreshed at once. Without a known lifetime (a stored session), the margin alone.
[[nodiscard]] std::int64_t refreshAt(std::int64_t expiresAt, std::optional<std::int64_t> lifetime,
                                     std::int64_t margin);
// Seconds from `now` until `at`: 0 once it has passed, at most longestWait.
[[nodiscard]] std::int64_t wait(std::int64_t at, std::int64_t now);

}   // namespace Platform::SessionTiming
