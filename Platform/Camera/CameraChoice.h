#pragma once

// Which camera and which of its formats the hand camera uses: pure rules over what the devices
// report, so that they can be checked without a camera.
// Promise: device() takes the devices' positions in the system's order and the index of the
// default device; it answers the first front-facing one, else the first of unspecified position,
// else the default one, else (no device) nothing. format() answers the 1920 × 1080 format when
// one is listed, else the largest; among equal sizes the higher frame rate, then an uncompressed
// one (no decoding per frame), then the earlier.

#include <QCameraDevice>
#include <QSize>

#include <cstddef>
#include <optional>
#include <vector>

namespace Platform {

struct CameraChoice {
    struct Format {
        QSize resolution;
        float maximumFrameRate = 0;
        bool compressed = false;
    };

    static constexpr QSize wantedResolution{1920, 1080};

    [[nodiscard]] static std::optional<std::size_t> device(const std::vector<QCameraDevice::Position>& positions,
                                                           std::optional<std::size_t> defaultIndex);
    [[nodiscard]] static std::optional<std::size_t> format(const std::vector<Format>& formats);
};

}   // namespace Platform
