/*
 * Opens the guide in a room window, guarded by one stored flag, and gives the page a callback that
 * closes that window through this object, which must therefore outlive the page's use of it.
 */
#include "App/Guide/PettingGuideWindow.h"

#include "App/Guide/PettingGuideView.h"
#include "App/Windows/RoomWindow.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

PettingGuideWindow::PettingGuideWindow(Platform::Defaults& defaults, MakeGuide makeGuide)
    : m_defaults(defaults), m_makeGuide(std::move(makeGuide))
{
}

bool PettingGuideWindow::showOnce()
{
    if (m_defaults.boolean(Preferences::pettingGuideShownKey))
        return false;
    m_defaults.setBoolean(Preferences::pettingGuideShownKey, true);
    present([this] { return new RoomWindow(QString::fromLatin1(title), PettingGuideView::pageSize, m_makeGuide([this] { close(); })); });
    return true;
}
