#pragma once

// The window through which the user signs in, shown whenever the account is not signed in. Until
// the sign-in steps are built, it is the cushion and its heading.

#include "App/RoomOpener.h"

#include <QSize>

class Account;
class RoundedFont;
class Theme;

class SignInWindow : public RoomOpener {
public:
    static constexpr QSize size{400, 520};

    SignInWindow(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

    // Builds the window once, then centres it when it is not on screen and brings it forward.
    void show(Account& account);

private:
    Theme& m_theme;
    const RoundedFont& m_font;
};
