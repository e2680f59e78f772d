#pragma once

// Reads one device's light level again and again through files it keeps open.
// Promise: the first lux() opens the files that AmbientLightService::lux() would read and keeps
// them; every later call rereads them from their start with pread, which sysfs answers with a fresh
// measurement, so a reading costs no path lookup and no open. A read that fails or holds no finite
// number answers std::nullopt and closes the files, so the next call looks the device up again (a
// device that went and came back is found). A file that cannot seek (a pipe) is read to its end
// instead. Throws nothing but std::bad_alloc; a read blocks as long as the driver takes to measure.

#include "Platform/AmbientLight/AmbientLightService.h"

#include <array>
#include <optional>

namespace Platform {

class AmbientLightReader {
public:
    explicit AmbientLightReader(AmbientLightService service) : m_service(std::move(service)) {}
    AmbientLightReader(AmbientLightReader&& other) noexcept;
    AmbientLightReader& operator=(AmbientLightReader&& other) noexcept;
    AmbientLightReader(const AmbientLightReader&) = delete;
    AmbientLightReader& operator=(const AmbientLightReader&) = delete;
    ~AmbientLightReader();

    [[nodiscard]] std::optional<double> lux();
    [[nodiscard]] const AmbientLightService& service() const { return m_service; }

private:
    // The value's file, then the optional offset and scale of an IIO raw value; -1 where closed.
    enum Slot { value, offset, scale, slots };

    [[nodiscard]] std::optional<double> open();
    [[nodiscard]] std::optional<double> reread();
    void close();

    AmbientLightService m_service;
    std::array<int, slots> m_files{-1, -1, -1};
    bool m_pair = false;   // the value's file holds the Apple SMC's "(left,right)"
};

}   // namespace Platform
