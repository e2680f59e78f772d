#pragma once

// The "How to Pet" window, shown once per settings domain, right after the first sign-in. The
// flag is written before the window appears, so a guide that was closed early, or lost because
// the application quit, never comes back.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Platform {
class Defaults;
}

class PettingGuideWindow {
public:
    static constexpr auto title = "How to Pet";

    // Builds the guide's page; done closes the window.
    using MakeGuide = std::function<QWidget*(std::function<void()> done)>;

    PettingGuideWindow(Platform::Defaults& defaults, MakeGuide makeGuide);
    ~PettingGuideWindow();
    PettingGuideWindow(const PettingGuideWindow&) = delete;
    PettingGuideWindow& operator=(const PettingGuideWindow&) = delete;

    // Shows the guide unless it was ever shown before; tells whether it did.
    bool showOnce();
    // The window while it exists; a window closed by its close button stays until close().
    [[nodiscard]] QWidget* window() const { return m_window; }
    // Closes the window, if any, and forgets it.
    void close();

private:
    Platform::Defaults& m_defaults;
    MakeGuide m_makeGuide;
    QPointer<QWidget> m_window;
};
