#pragma once

// The monotonic clock and the sleep that the sources pace themselves by, replaceable so that
// tests can check the pacing without waiting for it.

#include "src/sensor.h"

namespace wb {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    [[nodiscard]] virtual double nowMs() const = 0;
    virtual void sleepMs(double ms) const = 0;
};

class SystemMonotonicClock final : public MonotonicClock {
public:
    [[nodiscard]] double nowMs() const override { return wb_now_ms(); }
    void sleepMs(double ms) const override { wb_sleep_ms(ms); }
};

}   // namespace wb
