#pragma once

// FrameImage's conversions on OpenCV, run inside the vision module.
// Promise: as FrameImage's bgraImage() and fitted().

#include <QImage>
#include <QSize>
#include <QVideoFrame>

#include <optional>

namespace Platform {

class OpenCvFrames {
public:
    [[nodiscard]] static std::optional<QImage> bgraImage(const QVideoFrame& frame);
    [[nodiscard]] static QImage fitted(const QImage& picture, QSize box);
};

}   // namespace Platform
