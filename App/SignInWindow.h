#pragma once

// The window through which the user signs in, shown whenever the account is not signed in. Until
// the sign-in steps are built, it is the cushion and its heading.

#include <QPointer>
#include <QSize>

class Account;
class RoomWindow;
class RoundedFont;
class Theme;

class SignInWindow {
public:
    static constexpr QSize size{400, 520};

    SignInWindow(Theme& theme, const RoundedFont& font);
    ~SignInWindow();
    SignInWindow(const SignInWindow&) = delete;
    SignInWindow& operator=(const SignInWindow&) = delete;

    // Builds the window once, then centres it when it is not on screen and brings it forward.
    void show(Account& account);
    void close();
    [[nodiscard]] RoomWindow* window() const { return m_window; }

private:
    Theme& m_theme;
    const RoundedFont& m_font;
    QPointer<RoomWindow> m_window;
};
