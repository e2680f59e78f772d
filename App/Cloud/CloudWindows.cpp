/*
 * Passes each request of the coordinator on to its window; the pet's panel alone is looked up anew
 * on every call, so calls made before it is built do nothing.
 */
#include "App/Cloud/CloudWindows.h"

#include "App/Guide/PettingGuideWindow.h"
#include "App/Panel/NotchWindow.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/SettingsWindow.h"

CloudWindows::CloudWindows(SignInWindow& signIn, PettingGuideWindow& guide, SettingsWindow& settings, std::function<NotchWindow*()> panel)
    : m_signIn(signIn), m_guide(guide), m_settings(settings), m_panel(std::move(panel))
{
}

void CloudWindows::showSignIn(Account& account)
{
    m_signIn.show(account);
}

void CloudWindows::closeSignIn()
{
    m_signIn.close();
}

void CloudWindows::showGuideOnce()
{
    m_guide.showOnce();
}

void CloudWindows::closeGuide()
{
    m_guide.close();
}

void CloudWindows::closeSettings()
{
    m_settings.close();
}

void CloudWindows::showPet()
{
    if (NotchWindow* window = m_panel()) {
        window->setIsShown(true);
        window->applyPreferences();
    }
}

void CloudWindows::hidePet()
{
    if (NotchWindow* window = m_panel()) {
        window->setIsShown(false);
        // Hidden directly too, so that leaving the screen does not depend on when the cleared flag
        // takes effect.
        window->panel()->hide();
    }
}
