#pragma once

// The audio engines the purr player runs: one engine plays one loop through the sound output
// until it is destroyed.

#include <memory>

class PurrLoop;
class PurrTarget;

class PurrEngine {
public:
    virtual ~PurrEngine() = default;
};

class PurrEngines {
public:
    virtual ~PurrEngines() = default;
    // A started engine playing the loop from its position with a new voice, or nothing when no
    // engine could start (no sound output, say).
    [[nodiscard]] virtual std::unique_ptr<PurrEngine> start(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget> target) = 0;
};
