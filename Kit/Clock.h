#pragma once

// The source of time for everything that must be testable without sleeping: the wall clock as a
// Date, and a monotonic clock for throttles and timers that a clock change must not disturb.

#include "Kit/Date.h"

#include <atomic>

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual Date now() const = 0;
    // Seconds from an arbitrary origin; never goes back.
    [[nodiscard]] virtual double monotonic() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] Date now() const override;
    [[nodiscard]] double monotonic() const override;
};

// A clock that moves only when told; safe to read from any thread.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = {}, double monotonicStart = 0) : m_now(start.seconds), m_monotonic(monotonicStart) {}
    [[nodiscard]] Date now() const override { return {m_now.load()}; }
    [[nodiscard]] double monotonic() const override { return m_monotonic.load(); }
    void setNow(Date d) { m_now = d.seconds; }
    // Moves both clocks forward by the same seconds.
    void advance(double seconds);
    // Moves the wall clock only, as a user or time server changing the clock would.
    void jumpWallClock(double seconds) { m_now = m_now.load() + seconds; }

private:
    std::atomic<double> m_now;
    std::atomic<double> m_monotonic;
};
