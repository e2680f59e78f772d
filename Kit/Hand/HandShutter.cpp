/*
 * Turns timed readiness reports into self-timer phases, measured from the run's first ready
 * report; after firing it returns only waiting.
 */
#include "Kit/Hand/HandShutter.h"

#include <cmath>

void HandShutter::reset()
{
    readySince.reset();
    lastReady.reset();
}

HandShutter::Phase HandShutter::update(bool ready, double at)
{
    using Kind = Phase::Kind;
    if (fired)
        return {Kind::waiting};
    if (ready) {
        lastReady = at;
        if (!readySince)
            readySince = at;
    } else {
        if (!lastReady || at - *lastReady > grace) {
            reset();
            return {Kind::waiting};
        }
        if (!readySince)
            return {Kind::waiting};
    }
    const double elapsed = at - *readySince;
    if (!(elapsed >= settle))   // NaN too
        return {Kind::settling};
    // Counted from the end of settling: elapsed 1.0 shows 3, 2.5 shows 2, 3.0 shows 1, and 4.0
    // leaves 0 and fires.
    const double left = count - std::floor(elapsed - settle);
    if (left > 0)
        return {Kind::countdown, static_cast<int>(left)};
    fired = true;
    return {Kind::fire};
}
