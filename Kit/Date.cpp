#include "Kit/Date.h"

#include <cmath>

Date Date::fromSystem(std::chrono::system_clock::time_point t)
{
    const std::chrono::duration<double> sinceEpoch = t.time_since_epoch();
    return fromUnix(sinceEpoch.count());
}

std::chrono::system_clock::time_point Date::toSystem() const
{
    using namespace std::chrono;
    // Round to the clock's tick so that a round trip through the system clock is exact to a tick.
    const auto ticks = duration_cast<system_clock::duration>(duration<double>(std::round(unixSeconds() * 1e6) / 1e6));
    return system_clock::time_point(ticks);
}
