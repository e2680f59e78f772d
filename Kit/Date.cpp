#include "Kit/Date.h"

#include <cmath>
#include <cstdint>

Date Date::fromSystem(std::chrono::system_clock::time_point t)
{
    const std::chrono::duration<double> sinceEpoch = t.time_since_epoch();
    return fromUnix(sinceEpoch.count());
}

std::chrono::system_clock::time_point Date::toSystem() const
{
    using namespace std::chrono;
    // Whole microseconds, so that a round trip through the system clock is exact. The clock counts
    // in 64 bits and ends about 292 years from 1970 either way: a moment beyond saturates.
    const double micros = std::round(unixSeconds() * 1e6);
    if (std::isnan(micros))
        return system_clock::time_point();
    constexpr auto limit = duration_cast<microseconds>(system_clock::duration::max()).count();
    if (micros >= double(limit))
        return system_clock::time_point::max();
    if (micros <= -double(limit))
        return system_clock::time_point::min();
    return system_clock::time_point(duration_cast<system_clock::duration>(microseconds(static_cast<std::int64_t>(micros))));
}
