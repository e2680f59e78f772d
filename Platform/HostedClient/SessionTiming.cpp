/*
 * Computes expiry, refresh and waiting times in seconds, on two helpers that stop at the 64-bit
 * limits instead of overflowing.
 */
#include "Platform/HostedClient/SessionTiming.h"

#include <algorithm>
#include <limits>

namespace Platform::SessionTiming {

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

}   // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? largest : smallest;
    return sum;
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    // Here the direction is reversed: taking away a negative b can only overflow upwards.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? largest : smallest;
    return difference;
}

std::int64_t expiry(std::int64_t now, std::int64_t lifetime)
{
    return saturatingAdd(now, lifetime);
}

std::int64_t refreshAt(std::int64_t expiresAt, std::optional<std::int64_t> lifetime, std::int64_t margin)
{
    std::int64_t ahead = std::max<std::int64_t>(margin, 0);
    // A margin of 60 stays 60 for a lifetime of 3600, but shrinks to 40 for a lifetime of 80.
    if (lifetime)
        ahead = std::min(ahead, std::max<std::int64_t>(*lifetime, 0) / 2);
    return saturatingSubtract(expiresAt, ahead);
}

std::int64_t wait(std::int64_t at, std::int64_t now)
{
    // With `at` 100000 seconds ahead the result is 86400, so the caller has to look again after
    // that.
    return std::clamp<std::int64_t>(saturatingSubtract(at, now), 0, longestWait);
}

}   // namespace Platform::SessionTiming
