#pragma once

// When the hand camera reads its next frame: at most once per `interval` seconds of the monotonic
// clock. The last read is never forgotten, so a stop and start does not bring an early read.

struct ReadThrottle {
    static constexpr double interval = 0.1;   // seconds
    double lastRead = 0;

    // A nanosecond short still counts: clock readings in seconds carry rounding.
    [[nodiscard]] bool isDue(double now) const { return now - lastRead >= interval - 1e-9; }
    [[nodiscard]] ReadThrottle reading(double now) const { return {now}; }
    friend bool operator==(const ReadThrottle&, const ReadThrottle&) = default;
};
