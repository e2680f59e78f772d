#pragma once

// The "How to Pet" window, shown once per settings domain, right after the first sign-in. The
// flag is written before the window appears, so a guide that was closed early, or lost because
// the application quit, never comes back.

#include "App/Windows/RoomOpener.h"

#include <QWidget>

#include <functional>

namespace Platform {
class Defaults;
}

class PettingGuideWindow : public RoomOpener {
public:
    static constexpr auto title = "How to Pet";

    // Builds the guide's page; done closes the window.
    using MakeGuide = std::function<QWidget*(std::function<void()> done)>;

    PettingGuideWindow(Platform::Defaults& defaults, MakeGuide makeGuide);

    // Shows the guide unless it was ever shown before; tells whether it did.
    bool showOnce();

private:
    Platform::Defaults& m_defaults;
    MakeGuide m_makeGuide;
};
