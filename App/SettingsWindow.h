#pragma once

// Opens, raises and closes the settings window for the rest of the application. Until the
// settings themselves are built, the window is an empty room with its title.

#include <QPointer>
#include <QSize>

class RoomWindow;
class RoundedFont;
class Theme;

class SettingsWindow {
public:
    static constexpr QSize size{560, 640};

    SettingsWindow(Theme& theme, const RoundedFont& font);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Opens the window, or brings the open one to the front.
    void showFromMenu();
    void close();
    [[nodiscard]] RoomWindow* window() const { return m_window; }

private:
    Theme& m_theme;
    const RoundedFont& m_font;
    QPointer<RoomWindow> m_window;
};
