#pragma once

// The built-in ambient light sensor as a sample source, read every period against deadlines on
// the monotonic clock: the rate does not drift with the time the caller spends between reads, and
// a late read is followed by one read without waiting, never by a burst of catching up.

#include "src/MonotonicClock.h"

#include "Platform/AmbientLight/AmbientLight.h"
#include "Platform/AmbientLight/AmbientLightReader.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace wb {

class BuiltInSource {
public:
    // Chooses the first service that yields a value now. Throws std::runtime_error with the
    // message for the caller, std::bad_alloc when out of memory.
    BuiltInSource(const Platform::AmbientLight& light, double periodMs, std::shared_ptr<const MonotonicClock> clock);

    // Always 1: the sensor never ends; a read without a value is a sample with lux -1.
    int32_t read(double& tMs, double& lux);

private:
    std::optional<Platform::AmbientLightReader> m_reader;   // keeps the chosen device's files open
    double m_periodMs;
    double m_originMs;
    double m_deadlineMs = 0;   // 0 until the first read
    std::shared_ptr<const MonotonicClock> m_clock;   // shared, so a source that outlives its opener keeps it
};

}   // namespace wb
