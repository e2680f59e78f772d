#include "App/Windows/RoomOpener.h"

#include "App/Windows/RoomWindow.h"

RoomOpener::~RoomOpener()
{
    delete m_window;   // a top-level window has no parent to end it
}

RoomWindow* RoomOpener::window() const
{
    return m_window;
}

void RoomOpener::close()
{
    if (!m_window)
        return;
    m_window->close();
    m_window->deleteLater();
    m_window = nullptr;
}

void RoomOpener::present(const std::function<RoomWindow*()>& build)
{
    if (!m_window)
        m_window = build();
    m_window->present();
}
