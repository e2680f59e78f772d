/*
 * Creates window and view together on demand and keeps both across closing.
 */
#include "App/SignIn/SignInWindow.h"

#include "App/SignIn/SignInView.h"
#include "App/Windows/RoomWindow.h"

SignInWindow::SignInWindow(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

// Defined here, where RoomWindow is a complete type, because unique_ptr needs that to delete it.
SignInWindow::~SignInWindow() = default;

void SignInWindow::show(Account& account)
{
    if (!m_window) {
        m_view = new SignInView(account, m_theme, m_font);
        m_window = std::make_unique<RoomWindow>(QString::fromLatin1(title), SignInView::pageSize, m_view);
    }
    m_window->present(RoomWindow::Placement::centredOnce);
}

void SignInWindow::close()
{
    if (m_window)
        m_window->close();
}
