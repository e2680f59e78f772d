#pragma once

// The displays as the desktop lays them out.
// Promise: lists Qt's screens in Qt's order (the primary first when Qt lists it first), each with
// its connector name, its geometry and its geometry without panels and docks, in Qt's global
// device-independent coordinates (y downwards); a display is built in when its connector is an
// embedded panel's (eDP, LVDS or DSI). Linux displays have no notch, so no display reports a
// safe-area inset. Needs a QGuiApplication; without one, or without screens, the list is empty.

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace Platform {

struct Display {
    QString name;     // the connector, such as "eDP-1" or "HDMI-1"
    QRect geometry;
    QRect available;  // without the top panel, docks and other reserved strips
    bool isBuiltIn = false;
    friend bool operator==(const Display&, const Display&) = default;
};

namespace Screens {

// Whether a connector name belongs to a built-in panel: eDP, LVDS or DSI, in any case.
[[nodiscard]] bool isBuiltInConnector(const QString& name);
[[nodiscard]] std::vector<Display> displays();
// The index of the primary display in displays(); nothing without displays.
[[nodiscard]] std::optional<std::size_t> primaryIndex();

}   // namespace Screens

}   // namespace Platform
