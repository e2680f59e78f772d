/*
 * Passes camera frames to one live vision object, kept from read to read, and turns the hands and
 * faces found into a reading.
 */
#include "App/Capture/LiveReader.h"

#include "App/Capture/FrameReading.h"
#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

LiveReader::LiveReader()
{
    if (const Platform::VisionModule* module = Platform::VisionLoader::shared().module())
        m_vision = module->liveVision(maximumHands);
}

HandCamera::Reading LiveReader::read(const QImage& frame)
{
    // A null frame never reaches the vision object; hands and faces are then passed as absent.
    if (frame.isNull() || !m_vision)
        return FrameReading::reading(std::nullopt, std::nullopt, frame.size());
    const Platform::LiveVision::Found found = m_vision->read(frame);
    return FrameReading::reading(found.hands, found.faces, frame.size());
}
