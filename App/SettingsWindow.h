#pragma once

// Opens, raises and closes the settings window for the rest of the application. Until the
// settings themselves are built, the window is an empty room with its title.

#include "App/RoomOpener.h"

#include <QSize>

class RoundedFont;
class Theme;

class SettingsWindow : public RoomOpener {
public:
    static constexpr QSize size{560, 640};

    SettingsWindow(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

    // Opens the window, or brings the open one to the front.
    void showFromMenu();

private:
    Theme& m_theme;
    const RoundedFont& m_font;
};
