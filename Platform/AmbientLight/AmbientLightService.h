#pragma once

// One device that may report the ambient light level: an IIO device or the Apple SMC.
// Promise: lux() reads the device's files afresh at every call and answers std::nullopt when they
// are missing, unreadable or hold no finite number, so a device without a light channel (an
// accelerometer, say) never answers. IIO: in_illuminance_input, else (in_illuminance_raw +
// offset) × scale with the optional _offset and _scale files, each also spelled
// in_illuminance0_*. Apple SMC: the larger of the two sensors in its "(left,right)" light file.
// Throws nothing but std::bad_alloc; never caches; a read blocks as long as the driver takes to measure.
// AmbientLightReader reads the same files again without reopening them.

#include <filesystem>
#include <optional>

namespace Platform {

class AmbientLightService {
public:
    enum class Kind { iio, appleSmc };

    AmbientLightService(Kind kind, std::filesystem::path folder) : m_kind(kind), m_folder(std::move(folder)) {}

    [[nodiscard]] std::optional<double> lux() const;
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

private:
    Kind m_kind;
    std::filesystem::path m_folder;
};

}   // namespace Platform
