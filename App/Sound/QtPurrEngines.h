#pragma once

// Purr engines on Qt Multimedia: each pulls its voice through a QAudioSink on a thread of its own,
// at the loop's rate. Where there is no sound output, or it refuses the stream, start() gives
// nothing and shows no error.

#include "App/Sound/PurrEngine.h"

class QtPurrEngines : public PurrEngines {
public:
    [[nodiscard]] std::unique_ptr<PurrEngine> start(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget> target) override;
};
