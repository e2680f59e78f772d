#include "Kit/Cloud/Level.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t maxXP = std::numeric_limits<std::int64_t>::max();
// The largest level there is: every total from its start to INT64_MAX belongs to it.
constexpr std::int64_t topLevel = 303'700'050;

// 100·n² without overflow, for 0 ≤ n ≤ topLevel.
__int128 hundredSquared(std::int64_t n)
{
    return __int128{100} * n * n;
}

}   // namespace

Level::Level(std::int64_t xp)
    : m_xp(std::max<std::int64_t>(xp, 0))
    , m_number(number(xp))
{
}

std::int64_t Level::number(std::int64_t forXP)
{
    if (forXP < 1)
        return 1;
    // The root in double precision can be one off next to a boundary; the integer corrections,
    // done in 128 bits so that 100·L² cannot overflow near the top, make it exact.
    auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(forXP) / 100.0));
    n = std::clamp<std::int64_t>(n, 0, topLevel - 1);
    while (n > 0 && hundredSquared(n) > forXP)
        --n;
    std::int64_t level = n + 1;
    while (level < topLevel && hundredSquared(level) <= forXP)
        ++level;
    return level;
}

std::int64_t Level::start(std::int64_t of)
{
    if (of < 2)
        return 0;
    if (of > topLevel)
        return maxXP;
    const __int128 value = hundredSquared(of - 1);
    return value > maxXP ? maxXP : static_cast<std::int64_t>(value);
}

double Level::progress() const
{
    return static_cast<double>(xpIntoLevel()) / static_cast<double>(xpForLevel());
}
