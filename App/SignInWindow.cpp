/*
 * Gives present() a factory for a fixed-size window whose room page lists the cushion before its
 * heading.
 */
#include "App/SignInWindow.h"

#include "App/Cushion.h"
#include "App/Heading.h"
#include "App/RoomWindow.h"

void SignInWindow::show(Account&)
{
    present([this] {
        return new RoomWindow(QStringLiteral("Tessiv"), size,
                              roomPage(m_theme, size, {new Cushion(m_theme), new Heading(m_theme, m_font, QStringLiteral("Sign In"), QString())}));
    });
}
