/*
 * Reaches past Qt to the X server for what a panel window needs: window manager states, an input
 * region and a bounding shape. The functions that touch a window first fetch Qt's own X display
 * and return false where there is none, or where the shape extension they need is lacking. They
 * then address the window by its native id and flush, since Xlib would otherwise hold the requests
 * back. preferX11 works earlier, on the environment Qt reads when the application object is made.
 */
#include "Platform/PanelWindow/PanelWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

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

// The X display where the shape extension is at hand, else nothing.
::Display* shapingDisplay()
{
    ::Display* display = x11Display();
    int event = 0, error = 0;
    return display && XShapeQueryExtension(display, &event, &error) ? display : nullptr;
}

// False creates a name the server doesn't know yet, instead of returning no atom.
Atom atom(::Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}   // namespace

namespace Platform::PanelWindow {

// An empty request counts as none: with both displays present, "" gives xcb, while "wayland" gives
// nothing and so leaves the user's choice alone.
std::optional<QString> platformFor(const std::optional<QString>& requested, bool waylandDisplay, bool x11Display)
{
    if ((requested && !requested->isEmpty()) || !waylandDisplay || !x11Display)
        return std::nullopt;
    return QStringLiteral("xcb");
}

void preferX11()
{
    // Empty variables count as unset here, for the displays as well as for the platform.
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
    // winId() creates the native window if there is none yet, so a window never shown can be
    // marked too.
    const auto id = static_cast<::Window>(window.winId());
    Atom states[] = {atom(display, "_NET_WM_STATE_STICKY"), atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                     atom(display, "_NET_WM_STATE_SKIP_PAGER"), atom(display, "_NET_WM_STATE_ABOVE")};
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits, so this
    // must stay a long.
    constexpr long everyDesktop = 0xFFFFFFFF;
    if (!window.isVisible()) {
        // Added to whatever states Qt itself sets when it maps the window.
        XChangeProperty(display, id, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<unsigned char*>(states), static_cast<int>(std::size(states)));
        long desktop = everyDesktop;
        XChangeProperty(display, id, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&desktop), 1);
        XFlush(display);
        return true;
    }
    // A window manager owns a mapped window's states; it is asked, two states to a message.
    const auto ask = [&](const char* property, long a, long b, long c) {
        // Zeroed first, so the fifth data value, which is not set below, goes out as 0.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = atom(display, property);
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        event.xclient.data.l[3] = 1;   // from an application
        // Sent to the root window with these masks, the message reaches the window manager, which
        // listens there for such requests.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    };
    constexpr long add = 1;
    ask("_NET_WM_STATE", add, static_cast<long>(states[0]), static_cast<long>(states[1]));
    ask("_NET_WM_STATE", add, static_cast<long>(states[2]), static_cast<long>(states[3]));
    // This message carries its source in the second value, not the fourth, so the 1 here says it
    // comes from an application.
    ask("_NET_WM_DESKTOP", everyDesktop, 1, 0);
    XFlush(display);
    return true;
}

bool setInputRegion(QWindow& window, const QRect& region)
{
    ::Display* display = shapingDisplay();
    if (!display)
        return false;
    // X counts in device pixels, so the region is scaled, with the position rounded down and the
    // size up. At a ratio of 1.5, x 3 and width 5 become 4 and 8.
    const double ratio = window.devicePixelRatio();
    XRectangle rect;
    rect.x = static_cast<short>(std::floor(region.x() * ratio));
    rect.y = static_cast<short>(std::floor(region.y() * ratio));
    rect.width = static_cast<unsigned short>(std::ceil(region.width() * ratio));
    rect.height = static_cast<unsigned short>(std::ceil(region.height() * ratio));
    // Setting zero rectangles makes the input region empty, so clicks pass through the whole
    // window. That differs from removing the shape, which would let the whole window take input
    // again.
    XShapeCombineRectangles(display, static_cast<::Window>(window.winId()), ShapeInput, 0, 0, &rect,
                            region.isEmpty() ? 0 : 1, ShapeSet, Unsorted);
    XFlush(display);
    return true;
}

bool setShape(QWindow& window, const std::optional<QImage>& alpha)
{
    ::Display* display = shapingDisplay();
    if (!display)
        return false;
    const auto id = static_cast<::Window>(window.winId());
    if (!alpha) {
        XShapeCombineMask(display, id, ShapeBounding, 0, 0, 0, ShapeSet);   // no pixmap: the plain rectangle
        XFlush(display);
        return true;
    }
    // An X bitmap: rows of whole bytes, the leftmost pixel in the lowest bit.
    const QImage image = alpha->convertToFormat(QImage::Format_ARGB32);
    // X has no pixmaps of zero size. An empty image becomes one clear pixel, which leaves nothing
    // of the window on the screen.
    const int width = std::max(image.width(), 1), height = std::max(image.height(), 1);
    // Rounds up to whole bytes: 10 pixels take 2 bytes, and pixel 9 is bit 1 of the second one.
    const int stride = (width + 7) / 8;
    std::vector<char> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < image.height(); ++y) {
        // The conversion to ARGB32 above is what allows a row to be read as QRgb values, whatever
        // format the caller's image had.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* out = bits.data() + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) >= 128)
                out[x / 8] = static_cast<char>(out[x / 8] | (1 << (x % 8)));
    }
    const Pixmap mask = XCreateBitmapFromData(display, id, bits.data(), static_cast<unsigned>(width),
                                              static_cast<unsigned>(height));
    XShapeCombineMask(display, id, ShapeBounding, 0, 0, mask, ShapeSet);
    // The server has taken the shape from the bitmap by then and doesn't need it any longer.
    XFreePixmap(display, mask);
    XFlush(display);
    return true;
}

}   // namespace Platform::PanelWindow
