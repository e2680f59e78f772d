#pragma once

// Keeps the one window of a kind that the application shows: built on first use, brought forward
// when asked again, closed and forgotten when its owner says so.

#include "App/Windows/OwnedWindow.h"

#include <functional>

class RoomWindow;

class RoomOpener {
public:
    RoomOpener() = default;
    RoomOpener(const RoomOpener&) = delete;
    RoomOpener& operator=(const RoomOpener&) = delete;

    // The window while it exists; one closed by its close button stays until close().
    [[nodiscard]] RoomWindow* window() const;
    // Closes the window, if any, and forgets it.
    void close();

protected:
    // Builds the window when there is none, then brings it forward.
    void present(const std::function<RoomWindow*()>& build);

private:
    OwnedWindow<RoomWindow> m_window;
};
