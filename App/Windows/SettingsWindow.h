#pragma once

// The one place that opens, raises and closes the settings window. The window itself comes from
// a factory the application installs (the settings content belongs to the application, not to
// this opener); it is made on the first opening, kept while it exists, and made again after
// something deleted it.

#include "App/Windows/OwnedWindow.h"
#include "App/Windows/RoomWindow.h"

#include <QObject>

#include <functional>

class SettingsWindow : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<RoomWindow*()>;

    explicit SettingsWindow(QObject* parent = nullptr);

    // Without a factory nothing opens.
    void setFactory(Factory factory) { m_factory = std::move(factory); }

    // On the next turn of the event loop: makes the window when there is none, restores it when
    // minimised, and shows, raises and activates it (centred when it was not on screen).
    void showFromMenu();
    // Takes the window off the screen at once; it opens again with the next showFromMenu().
    void close();

    // The window while it exists.
    [[nodiscard]] RoomWindow* window() const { return m_window.get(); }

private:
    void bringFront();

    Factory m_factory;
    OwnedWindow<RoomWindow> m_window;
};
