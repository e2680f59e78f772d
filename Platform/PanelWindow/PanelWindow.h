#pragma once

// A window made into the pet's panel on an X server (also XWayland).
// Promise: on Qt's xcb platform, keepOnAllWorkspaces marks a window as kept above other windows on
// every workspace, with no taskbar or pager entry: a hidden window through its _NET_WM_STATE and
// _NET_WM_DESKTOP properties, which EWMH window managers read when it is mapped (and erase when it
// is withdrawn, so every show needs them again); a shown one through the client messages to the
// root window that EWMH prescribes for mapped windows. setInputRegion sets the window's input
// region with the X shape extension, so that the X server itself hands pointer events outside
// that region to the windows below: nothing polls the pointer. setShape sets the window's bounding
// shape, so that only the given pixels of it are on the screen at all (what a desktop without a
// compositor needs for a window with clear parts). All return false and do nothing on any other
// platform. A Wayland session's own protocol offers neither, which is why the
// program asks Qt for xcb there (platformFor).

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

class QWindow;

namespace Platform::PanelWindow {

// The Qt platform to ask for before the application starts: "xcb" in a Wayland session that
// offers an X server too, unless the user already named a platform; nothing otherwise.
[[nodiscard]] std::optional<QString> platformFor(const std::optional<QString>& requested, bool waylandDisplay,
                                                 bool x11Display);
// Applies platformFor to this process's environment; call before the QGuiApplication is made.
void preferX11();

[[nodiscard]] bool isX11();
bool keepOnAllWorkspaces(QWindow& window);
// region in the window's own device-independent coordinates; an empty region takes no input.
bool setInputRegion(QWindow& window, const QRect& region);
// The pixels of alpha (in the window's device pixels, from its top left) that are at least half
// opaque make the window's shape; nothing makes it a plain rectangle again.
bool setShape(QWindow& window, const std::optional<QImage>& alpha);

}   // namespace Platform::PanelWindow
