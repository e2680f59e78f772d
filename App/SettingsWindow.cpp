/*
 * Gives present() a factory for a fixed-size room window whose page holds just a heading without
 * caption.
 */
#include "App/SettingsWindow.h"

#include "App/Heading.h"
#include "App/RoomWindow.h"

void SettingsWindow::showFromMenu()
{
    present([this] {
        return new RoomWindow(QStringLiteral("Tessiv Settings"), size,
                              roomPage(m_theme, size, {new Heading(m_theme, m_font, QStringLiteral("Settings"), QString())}));
    });
}
