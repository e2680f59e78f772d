/*
 * Reads the live cursor, or on Wayland the position last reported.
 */
#include "App/Pet/PointerSource.h"

#include "App/Pet/ScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>

// The prefix also matches wayland-egl.
DesktopPointer::DesktopPointer()
    : m_global(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
}

QPointF DesktopPointer::position() const
{
    if (!m_global)
        return m_lastSeen;
    return ScreenSpace::fromQt(QPointF(QCursor::pos()));
}
