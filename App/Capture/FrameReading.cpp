/*
 * Reduces the hands and faces found on one frame to a single reading, where a missing list leaves
 * its field empty, as an empty list of faces does.
 */
#include "App/Capture/FrameReading.h"

#include <algorithm>

std::optional<QRectF> FrameReading::widestFace(const std::vector<QRectF>& faces)
{
    std::optional<QRectF> widest;
    for (const QRectF& face : faces)
        if (!widest || face.width() > widest->width())
            widest = face;
    return widest;
}

HandCamera::Reading FrameReading::reading(const std::optional<std::vector<Platform::Vision::HandObservation>>& hands,
                                          const std::optional<std::vector<QRectF>>& faces, QSize size)
{
    HandCamera::Reading reading;
    // The height is raised to at least 1, so an empty size gives 0 and not a division by zero.
    reading.aspect = double(size.width()) / std::max(size.height(), 1);
    if (hands)
        reading.pose = HandGuide::Pose::largest(*hands, reading.aspect);
    if (faces)
        reading.face = widestFace(*faces);
    return reading;
}
