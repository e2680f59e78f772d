/*
 * Lets a test drive a player without audio: start() counts the engines it hands out, and the
 * lifetime of an engine moves the running count, so dropping or replacing one shows at once.
 */
#pragma once

#include "App/Sound/PurrEngine.h"

#include <memory>

// Engines that play nothing and count what the player does with them.
class FakeEngines : public PurrEngines {
public:
    struct Engine : PurrEngine {
        explicit Engine(FakeEngines& owner) : owner(owner) { ++owner.running; }
        ~Engine() override { --owner.running; }
        // The destructor writes through this reference, so an engine must be gone before its
        // owner.
        FakeEngines& owner;
    };

    int started = 0;
    int running = 0;
    bool refuse = false;
    std::shared_ptr<PurrLoop> lastLoop;

    std::unique_ptr<PurrEngine> start(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget>) override
    {
        if (refuse)
            return nullptr;
        ++started;
        lastLoop = std::move(loop);
        return std::make_unique<Engine>(*this);
    }
};
