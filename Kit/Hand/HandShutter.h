#pragma once

// The capture self-timer: once the advice has been ready for a second it counts 3-2-1 and fires,
// once. A lapse of readiness shorter than the grace does not break the run.

#include <optional>

struct HandShutter {
    struct Phase {
        enum class Kind { countdown, waiting, settling, fire };
        Kind kind = Kind::waiting;
        int digit = 0;   // the digit to show, for a countdown
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    static constexpr double settle = 1.0;   // seconds
    static constexpr int count = 3;
    static constexpr double grace = 0.3;

    std::optional<double> readySince;   // seconds of the monotonic media clock
    std::optional<double> lastReady;
    bool fired = false;

    // Forgets the current run; a spent shutter stays spent.
    void reset();
    Phase update(bool ready, double at);

    friend bool operator==(const HandShutter&, const HandShutter&) = default;
};
