#pragma once

// When the hand camera reads its next frame: at most once per `interval` seconds of the monotonic
// clock. The last read is never forgotten, so a stop and start does not bring an early read.

struct ReadThrottle {
    static constexpr double interval = 0.1;   // seconds
    double lastRead = 0;

    [[nodiscard]] bool isDue(double now) const { return now - lastRead >= interval; }
    [[nodiscard]] ReadThrottle reading(double now) const { return {now}; }
    friend bool operator==(const ReadThrottle&, const ReadThrottle&) = default;
};
