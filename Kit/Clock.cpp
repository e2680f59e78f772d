/*
 * Reads real time from the system's wall clock and, as seconds in a double, from its steady clock;
 * also steps the manual clock.
 */
#include "Kit/Clock.h"

#include <chrono>

Date SystemClock::now() const
{
    return Date::fromSystem(std::chrono::system_clock::now());
}

double SystemClock::monotonic() const
{
    const std::chrono::duration<double> t = std::chrono::steady_clock::now().time_since_epoch();
    return t.count();
}

void ManualClock::advance(double seconds)
{
    m_now = m_now.load() + seconds;
    m_monotonic = m_monotonic.load() + seconds;
}
