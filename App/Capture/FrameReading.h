#pragma once

// The rules that turn what the vision layer found on one camera frame into a reading.

#include "App/Capture/HandCamera.h"
#include "Platform/Vision/Vision.h"

#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

struct FrameReading {
    // The widest face; of equally wide ones the first.
    [[nodiscard]] static std::optional<QRectF> widestFace(const std::vector<QRectF>& faces);
    // The largest hand and the widest face of a frame of `size` pixels; a request that could not
    // run finds nothing.
    [[nodiscard]] static HandCamera::Reading reading(const std::optional<std::vector<Platform::Vision::HandObservation>>& hands,
                                                     const std::optional<std::vector<QRectF>>& faces, QSize size);
};
