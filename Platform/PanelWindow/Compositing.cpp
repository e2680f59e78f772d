/*
 * Follows the owner of one X selection and turns its coming and going into a signal. On xcb the
 * constructor makes a Watch, which subscribes to the selection's events and filters them out of
 * Qt's event stream; a matching event leads to recheck(), which asks the server again and emits on
 * a real change. Elsewhere no Watch is made and the initial true stays.
 */
#include "Platform/PanelWindow/Compositing.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

// Last: X11 defines macros (Bool, Status, None) that Qt's headers would trip over.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace Platform::PanelWindow {

// Qt reads every X event; a native filter sees the selection events among them and passes them on.
class Compositing::Watch : public QAbstractNativeEventFilter {
public:
    Watch(::Display* display, Compositing& owner) : m_display(display), m_owner(owner)
    {
        // The selection's name ends in the screen's number, so screen 0 gives _NET_WM_CM_S0.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        m_selection = XInternAtom(display, name.constData(), False);
        int error = 0;
        if (XFixesQueryExtension(display, &m_eventBase, &error)) {
            XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                           | XFixesSelectionClientCloseNotifyMask);
            XFlush(display);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    ~Watch() override
    {
        // The application object may already be gone when this is destroyed.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    [[nodiscard]] bool hasOwner() const { return XGetSelectionOwner(m_display, m_selection) != 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_eventBase < 0 || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by other clients and is masked off. Extension events are
        // numbered from a base the server hands out, so the number can't be a constant.
        if ((event->response_type & 0x7f) == m_eventBase + XFixesSelectionNotify)
            m_owner.recheck();
        return false;
    }

private:
    ::Display* m_display;
    Compositing& m_owner;
    Atom m_selection = 0;
    int m_eventBase = -1;
};

Compositing::Compositing(QObject* parent) : QObject(parent)
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    m_watch = std::make_unique<Watch>(x11->display(), *this);
    // Read after the Watch has subscribed, so a change between the two steps still arrives as an
    // event.
    m_isActive = m_watch->hasOwner();
}

Compositing::~Compositing() = default;

void Compositing::recheck()
{
    // The event is just a prompt: the owner is read afresh, so several events for one change emit
    // once.
    const bool active = m_watch->hasOwner();
    if (active == m_isActive)
        return;
    m_isActive = active;
    Q_EMIT activeChanged(m_isActive);
}

}   // namespace Platform::PanelWindow
