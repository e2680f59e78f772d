#pragma once

// Camera frames as pictures, converted on the processor so that any thread may do it (the
// framework's own conversion wants a graphics context of the thread it runs on).
// Promise: bgraImage() answers the frame as a QImage::Format_ARGB32 picture (bytes blue, green,
// red, alpha in memory), as the camera sees it: a mirrored frame is turned back and a bottom-up one
// set upright. Packed RGB orders, YUYV, UYVY, NV12, NV21, I420, YV12 and JPEG frames are read; any
// other format, a frame that cannot be mapped, or one larger than maximumSide gives std::nullopt.
// fitted() scales a picture down to fit a box, keeping its aspect; never up. Both run in the
// vision module, loaded by the first call; without it every frame gives std::nullopt and fitted()
// a null picture.

#include <QImage>
#include <QSize>
#include <QVideoFrame>

#include <optional>

namespace Platform {

class FrameImage {
public:
    static constexpr int maximumSide = 8192;

    [[nodiscard]] static std::optional<QImage> bgraImage(const QVideoFrame& frame);
    [[nodiscard]] static QImage fitted(const QImage& picture, QSize box);
};

}   // namespace Platform
