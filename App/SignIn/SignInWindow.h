#pragma once

// The one sign-in window of the process, shown whenever the account is not signed in: built on
// first use over the account, then only closed and shown again, so that its place and the texts
// typed into it stay.

#include <QSize>

#include <memory>

class Account;
class RoomWindow;
class RoundedFont;
class SignInView;
class Theme;

class SignInWindow {
public:
    static constexpr auto title = "Sign In to Tessiv";

    SignInWindow(Theme& theme, const RoundedFont& font);
    ~SignInWindow();
    SignInWindow(const SignInWindow&) = delete;
    SignInWindow& operator=(const SignInWindow&) = delete;

    // Builds the window over the account on the first call (later calls keep that account) and
    // centres it, then brings it forward; a window closed and shown again keeps its place.
    void show(Account& account);
    // Takes the window off the screen; it stays for the next show(). Nothing before the first.
    void close();

    // None until the first show().
    [[nodiscard]] RoomWindow* window() const { return m_window.get(); }
    [[nodiscard]] SignInView* view() const { return m_view; }

private:
    Theme& m_theme;
    const RoundedFont& m_font;
    std::unique_ptr<RoomWindow> m_window;
    SignInView* m_view = nullptr;
};
