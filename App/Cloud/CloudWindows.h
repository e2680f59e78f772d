#pragma once

// The application's windows as the cloud coordinator reaches them.

#include "App/Cloud/CloudHost.h"

#include <functional>

class NotchWindow;
class PettingGuideWindow;
class SettingsWindow;
class SignInWindow;

class CloudWindows final : public CloudHost {
public:
    // panel answers the pet's panel once launching has built it, else nothing. All outlive this.
    CloudWindows(SignInWindow& signIn, PettingGuideWindow& guide, SettingsWindow& settings, std::function<NotchWindow*()> panel);

    void showSignIn(Account& account) override;
    void closeSignIn() override;
    void showGuideOnce() override;
    void closeGuide() override;
    void closeSettings() override;
    void showPet() override;
    void hidePet() override;

private:
    SignInWindow& m_signIn;
    PettingGuideWindow& m_guide;
    SettingsWindow& m_settings;
    std::function<NotchWindow*()> m_panel;
};
