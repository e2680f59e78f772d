#include "App/SignInWindow.h"

#include "App/Cushion.h"
#include "App/Heading.h"
#include "App/RoomWindow.h"

SignInWindow::SignInWindow(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

SignInWindow::~SignInWindow()
{
    delete m_window;   // a top-level window has no parent to end it
}

void SignInWindow::show(Account&)
{
    if (!m_window) {
        m_window = new RoomWindow(QStringLiteral("Tessiv"), size,
                                  roomPage(m_theme, size, {new Cushion(m_theme), new Heading(m_theme, m_font, QStringLiteral("Sign In"), QString())}));
    }
    m_window->present();
}

void SignInWindow::close()
{
    if (m_window)
        m_window->close();
}
