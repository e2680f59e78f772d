/*
 * Opens the settings window on a posted turn, asking the factory for one when none exists; close()
 * leaves it owned, ready to be shown again.
 */
#include "App/Windows/SettingsWindow.h"

#include "App/Windows/RoomWindow.h"
#include "Kit/MainThread.h"

SettingsWindow::SettingsWindow(QObject* parent) : QObject(parent) {}

void SettingsWindow::showFromMenu()
{
    MainThread::post(this, [this] {
        if (!m_window && m_factory)
            m_window.reset(m_factory());
        if (m_window)
            bringFront();
    });
}

void SettingsWindow::bringFront()
{
    // Clears the minimised bit alone, so other state bits survive.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->present();
}

void SettingsWindow::close()
{
    if (m_window)
        m_window->close();
}
