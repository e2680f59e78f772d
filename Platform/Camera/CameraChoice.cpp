/*
 * Picks a camera and a video format by index into the caller's lists, returning nothing when no
 * entry is suitable.
 */
#include "Platform/Camera/CameraChoice.h"

#include <algorithm>
#include <tuple>

namespace Platform {

std::optional<std::size_t> CameraChoice::device(const std::vector<QCameraDevice::Position>& positions,
                                                std::optional<std::size_t> defaultIndex)
{
    for (const QCameraDevice::Position wanted : {QCameraDevice::FrontFace, QCameraDevice::UnspecifiedPosition}) {
        const auto found = std::find(positions.begin(), positions.end(), wanted);
        if (found != positions.end())
            return std::size_t(found - positions.begin());
    }
    // Reached when no camera faces front or leaves its position unspecified. An index beyond the
    // list is refused.
    if (defaultIndex && *defaultIndex < positions.size())
        return defaultIndex;
    return std::nullopt;
}

std::optional<std::size_t> CameraChoice::format(const std::vector<Format>& formats)
{
    // Tuples compare from left to right: the wanted resolution beats any larger one, then area,
    // frame rate and lack of compression decide. The area is computed in 64 bits so that large
    // sizes cannot overflow.
    const auto rank = [](const Format& f) {
        const qint64 area = qint64(std::max(f.resolution.width(), 0)) * std::max(f.resolution.height(), 0);
        return std::tuple(f.resolution == wantedResolution, area, f.maximumFrameRate, !f.compressed);
    };
    std::optional<std::size_t> best;
    // The strict comparison keeps the earliest of equally ranked formats, and invalid resolutions
    // are never chosen.
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].resolution.isValid() && (!best || rank(formats[i]) > rank(formats[*best])))
            best = i;
    return best;
}

}   // namespace Platform
