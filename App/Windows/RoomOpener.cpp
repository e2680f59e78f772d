/*
 * Builds a window on the first present() and reuses it for later ones, until close() hides it and
 * empties the owner.
 */
#include "App/Windows/RoomOpener.h"

#include "App/Windows/RoomWindow.h"

RoomWindow* RoomOpener::window() const
{
    return m_window.get();
}

void RoomOpener::close()
{
    if (!m_window)
        return;
    m_window->close();
    m_window.release()->deleteLater();   // close() may come from the window's own signal
}

void RoomOpener::present(const std::function<RoomWindow*()>& build)
{
    if (!m_window)
        m_window.reset(build());
    m_window->present();
}
