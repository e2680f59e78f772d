#include "App/Capture/LiveReader.h"

#include "App/Capture/FrameReading.h"

LiveReader::LiveReader()
    : m_vision(Platform::OpenCvVision::defaultModelDirectory(),
               QString::fromLatin1(Platform::OpenCvVision::standardCascadeDirectory), Platform::HandPose::Landmarks::lite),
      m_tracker(m_vision, maximumHands)
{
}

HandCamera::Reading LiveReader::read(const QImage& frame)
{
    return FrameReading::reading(m_tracker.next(frame), m_vision.detectFaces(frame), frame.size());
}
