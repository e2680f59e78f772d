#pragma once

// A monotonic clock that moves only when slept on or told to, and remembers each sleep asked of it.

#include "src/MonotonicClock.h"

#include <vector>

class FakeMonotonicClock final : public wb::MonotonicClock {
public:
    explicit FakeMonotonicClock(double startMs = 0) : m_now(startMs) {}
    [[nodiscard]] double nowMs() const override { return m_now; }
    void sleepMs(double ms) const override
    {
        m_sleeps.push_back(ms);
        if (ms > 0)
            m_now += ms;
    }
    void advance(double ms) { m_now += ms; }
    // The sleeps that waited at all.
    [[nodiscard]] std::vector<double> waits() const
    {
        std::vector<double> waits;
        for (const double ms : m_sleeps)
            if (ms > 0)
                waits.push_back(ms);
        return waits;
    }

private:
    mutable double m_now;
    mutable std::vector<double> m_sleeps;
};
