#include "Platform/PanelWindow/PanelWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <cstdlib>

// Last: X11 defines macros (Bool, Status, None) that Qt's headers would trip over.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

::Display* x11Display()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

Atom atom(::Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}   // namespace

namespace Platform::PanelWindow {

std::optional<QString> platformFor(const std::optional<QString>& requested, bool waylandDisplay, bool x11Display)
{
    if ((requested && !requested->isEmpty()) || !waylandDisplay || !x11Display)
        return std::nullopt;
    return QStringLiteral("xcb");
}

void preferX11()
{
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const auto chosen = platformFor(requested ? std::optional<QString>(QString::fromLocal8Bit(requested)) : std::nullopt,
                                    wayland && *wayland, x11 && *x11);
    if (chosen)
        setenv("QT_QPA_PLATFORM", chosen->toLocal8Bit().constData(), 1);
}

bool isX11()
{
    return x11Display() != nullptr;
}

bool keepOnAllWorkspaces(QWindow& window)
{
    ::Display* display = x11Display();
    if (!display)
        return false;
    const auto id = static_cast<::Window>(window.winId());
    // Added to whatever states Qt itself sets when it maps the window.
    Atom states[] = {atom(display, "_NET_WM_STATE_STICKY"), atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                     atom(display, "_NET_WM_STATE_SKIP_PAGER"), atom(display, "_NET_WM_STATE_ABOVE")};
    XChangeProperty(display, id, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(states), static_cast<int>(std::size(states)));
    long everyDesktop = 0xFFFFFFFF;
    XChangeProperty(display, id, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&everyDesktop), 1);
    XFlush(display);
    return true;
}

bool setInputRegion(QWindow& window, const QRect& region)
{
    ::Display* display = x11Display();
    if (!display)
        return false;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(display, &event, &error))
        return false;
    const double ratio = window.devicePixelRatio();
    XRectangle rect;
    rect.x = static_cast<short>(std::floor(region.x() * ratio));
    rect.y = static_cast<short>(std::floor(region.y() * ratio));
    rect.width = static_cast<unsigned short>(std::ceil(region.width() * ratio));
    rect.height = static_cast<unsigned short>(std::ceil(region.height() * ratio));
    XShapeCombineRectangles(display, static_cast<::Window>(window.winId()), ShapeInput, 0, 0, &rect,
                            region.isEmpty() ? 0 : 1, ShapeSet, Unsorted);
    XFlush(display);
    return true;
}

}   // namespace Platform::PanelWindow
