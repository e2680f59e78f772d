#pragma once

// Live vision on OpenCV: the lite landmark model tracking at most `maximumHands` hands from one
// read to the next, and the frontal-face cascade, both run on one RGB copy of the frame shrunk by
// the smallest whole factor that fits it in 1024 pixels.
// Promise: as LiveVision, with the models and cascade of OpenCvVision's default folders.

#include "Platform/Vision/LiveVision.h"
#include "Platform/Vision/OpenCvVision.h"

namespace Platform {

class OpenCvLiveVision final : public LiveVision {
public:
    explicit OpenCvLiveVision(int maximumHands);

    [[nodiscard]] Found read(const QImage& frame) override;

private:
    OpenCvVision m_vision;
    OpenCvVision::HandTracker m_tracker;   // after the vision it uses
};

}   // namespace Platform
