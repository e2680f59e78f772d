#pragma once

// The devices of this machine that may report the ambient light level, found in sysfs.
// Promise: services() lists every <root>/bus/iio/devices/iio:device* and then every
// <root>/devices/platform/applesmc.* folder, each group in name order, whether or not the device
// has a light channel (ask each service); it answers std::nullopt only when the root itself cannot
// be read, and an empty list on a machine without such devices. Throws nothing but
// std::bad_alloc.

#include "Platform/AmbientLight/AmbientLightService.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace Platform {

class AmbientLight {
public:
    explicit AmbientLight(std::filesystem::path sysfsRoot = "/sys") : m_root(std::move(sysfsRoot)) {}

    [[nodiscard]] std::optional<std::vector<AmbientLightService>> services() const;

private:
    std::filesystem::path m_root;
};

}   // namespace Platform
