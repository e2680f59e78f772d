/*
 * Builds one top-level window around the guide's page and takes it down again; the page gets a
 * callback that leads back to close().
 */
#include "App/PettingGuideWindow.h"

#include "App/PettingGuideView.h"
#include "App/RoomWindow.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

PettingGuideWindow::PettingGuideWindow(Platform::Defaults& defaults, MakeGuide makeGuide)
    : m_defaults(defaults), m_makeGuide(std::move(makeGuide))
{
}

PettingGuideWindow::~PettingGuideWindow()
{
    delete m_window;   // a top-level window has no parent to end it
}

bool PettingGuideWindow::showOnce()
{
    if (m_defaults.boolean(Preferences::pettingGuideShownKey))
        return false;
    m_defaults.setBoolean(Preferences::pettingGuideShownKey, true);

    auto* window = new RoomWindow(QString::fromLatin1(title), PettingGuideView::pageSize, m_makeGuide([this] { close(); }));
    m_window = window;
    window->present();
    return true;
}

void PettingGuideWindow::close()
{
    if (!m_window)
        return;
    m_window->close();
    // Deferred, because close() can be running from the page's own callback, inside the window
    // that is to be deleted.
    m_window->deleteLater();
    m_window = nullptr;
}
