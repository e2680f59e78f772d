#pragma once

// How the pet model opens a hand capture; the application's is the camera window, tests hold
// their own.

#include "Kit/Hand/PaintedHand.h"

#include <functional>
#include <optional>

class HandCapture {
public:
    using Done = std::function<void(std::optional<PaintedHand>)>;

    virtual ~HandCapture() = default;
    // Ends any capture under way (with nothing), opens a new one and calls done exactly once, with
    // the painted hand the user chose or with nothing, never inside this call.
    virtual void present(Done done) = 0;
};
