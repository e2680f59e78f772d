/*
 * Passes both conversions to the vision module that the shared VisionLoader supplies; with no
 * module a frame gives std::nullopt and a picture to fit gives a null image.
 */
#include "Platform/Camera/FrameImage.h"

#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

namespace Platform {

std::optional<QImage> FrameImage::bgraImage(const QVideoFrame& frame)
{
    if (const VisionModule* module = VisionLoader::shared().module())
        return module->bgraImage(frame);
    return std::nullopt;
}

QImage FrameImage::fitted(const QImage& picture, QSize box)
{
    if (const VisionModule* module = VisionLoader::shared().module())
        return module->fitted(picture, box);
    return {};
}

}   // namespace Platform
