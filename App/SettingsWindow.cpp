#include "App/SettingsWindow.h"

#include "App/Heading.h"
#include "App/RoomWindow.h"

SettingsWindow::SettingsWindow(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

SettingsWindow::~SettingsWindow()
{
    delete m_window;   // a top-level window has no parent to end it
}

void SettingsWindow::showFromMenu()
{
    if (!m_window) {
        m_window = new RoomWindow(QStringLiteral("Tessiv Settings"), size,
                                  roomPage(m_theme, size, {new Heading(m_theme, m_font, QStringLiteral("Settings"), QString())}));
    }
    m_window->present();
}

void SettingsWindow::close()
{
    if (m_window)
        m_window->close();
}
