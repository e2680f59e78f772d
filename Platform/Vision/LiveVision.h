#pragma once

// The hand camera's reading of its frames: hands followed from one frame to the next, and faces.
// Promise: a request that cannot run answers std::nullopt in its field (both on an empty frame).
// One per camera, used on one thread.

#include "Platform/Vision/Vision.h"

#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

namespace Platform {

class LiveVision {
public:
    struct Found {
        std::optional<std::vector<Vision::HandObservation>> hands;
        std::optional<std::vector<QRectF>> faces;
    };

    LiveVision() = default;
    LiveVision(const LiveVision&) = delete;
    LiveVision& operator=(const LiveVision&) = delete;
    virtual ~LiveVision() = default;

    [[nodiscard]] virtual Found read(const QImage& frame) = 0;
};

}   // namespace Platform
