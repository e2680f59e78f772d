#pragma once

// The hand camera's reading of one frame: the hands tracked from one read to the next with the
// lite landmark model, and the faces. Made on the camera's worker and used only there. Without
// the vision module it reads nothing.

#include "App/Capture/HandCamera.h"
#include "Platform/Vision/LiveVision.h"

#include <QImage>

#include <memory>

class LiveReader {
public:
    static constexpr int maximumHands = 2;

    LiveReader();
    LiveReader(const LiveReader&) = delete;
    LiveReader& operator=(const LiveReader&) = delete;

    [[nodiscard]] HandCamera::Reading read(const QImage& frame);

private:
    std::unique_ptr<Platform::LiveVision> m_vision;
};
