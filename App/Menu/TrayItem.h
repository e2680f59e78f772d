#pragma once

// The paw in the desktop's tray, titled "Tessiv", that opens the menu panel next to itself on a
// left or right click. Where the desktop has no tray (GNOME without an extension, a bare X
// server) nothing shows, and the running application is reached by launching it again.

#include "App/Look/Theme.h"

#include <QIcon>
#include <QObject>
#include <QRect>

#include <functional>

class QSystemTrayIcon;

class TrayItem : public QObject {
    Q_OBJECT
public:
    static constexpr auto title = "Tessiv";
    static constexpr auto symbol = "pawprint.fill";

    // open gets the icon's place on screen (empty where the tray does not tell it).
    TrayItem(Theme& theme, std::function<void(QRect)> open, QObject* parent = nullptr);
    ~TrayItem() override;

    // The paw in one colour on a transparent square of each usual tray size.
    [[nodiscard]] static QIcon pawIcon(const QColor& colour);
    [[nodiscard]] QSystemTrayIcon& icon() const { return *m_icon; }

private:
    Theme& m_theme;
    QSystemTrayIcon* m_icon;
};
