/*
 * Answers questions about the desktop session through blocking D-Bus calls, the X server's DPMS
 * state and a lid file, and turns changes into Qt signals. While watching, D-Bus and Qt's screens
 * push their changes, whereas display power is polled and compared with the last reading. The
 * logind object path is looked up once and shared by the lock query and the subscriptions. One
 * routine both makes and drops the D-Bus subscriptions, so the two directions use the same
 * arguments.
 */
#include "Platform/Session/Session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>

// Last: X11 defines macros (Bool, Status, None) that Qt's headers would trip over.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace Platform {

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
// This bounds one call, not one query: the first screenIsLocked() makes three calls (Id,
// GetSession, LockedHint) and so can block for nearly 3 s.
constexpr int callTimeoutMs = 1000;
constexpr std::chrono::seconds displayPollInterval{2};

struct ScreenSaverService {
    QString service, path, interface;
};
// The order counts for screensaverIsActive(), which stops at the first service that answers.
const ScreenSaverService screensavers[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver")},
    {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")},
};

// The first answer of a call, or nothing when there is no bus, no service or an error.
std::optional<QVariant> call(const QDBusConnection& bus, QDBusMessage message)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    // A property read through Get arrives wrapped in a D-Bus variant, while GetActive answers a
    // plain boolean. Unwrapping here lets callers test the type of the value itself.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<QVariant> logindProperty(const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(logind, path, properties, QStringLiteral("Get"));
    get << interface << name;
    return call(QDBusConnection::systemBus(), get);
}

// True only for a boolean answer that is true.
bool isTrue(const std::optional<QVariant>& value)
{
    // toBool() alone would also turn a text such as "yes" into true, hence the type test before
    // it.
    return value && value->userType() == QMetaType::fromType<bool>().id() && value->toBool();
}

}   // namespace

Session::Session(QString procRoot, QObject* parent) : QObject(parent), m_procRoot(std::move(procRoot))
{
    m_displayPoll.setInterval(displayPollInterval);
    connect(&m_displayPoll, &QTimer::timeout, this, &Session::pollDisplay);
}

Session::~Session()
{
    // Calls subscribe() directly, whether or not watching is on; dropping a subscription that was
    // not made does nothing. The timer is a member and the screen connections have this object as
    // receiver, so they end with it.
    subscribe(false);
}

void Session::CloseDisplay::operator()(_XDisplay* display) const
{
    // Only a connection opened by x11Display() itself gets here; the one borrowed from the
    // application is not stored in m_display. unique_ptr does not call this for null.
    XCloseDisplay(display);
}

QString Session::sessionPath()
{
    // Logind's "auto" session stands for the caller's own, but signals come from the session's
    // real object, so the path is asked for by its identifier.
    if (!m_sessionPath.isEmpty())
        return m_sessionPath;
    const auto id = logindProperty(managerPath + QStringLiteral("/session/auto"), sessionInterface, QStringLiteral("Id"));
    // A failed lookup leaves m_sessionPath empty, so the next call asks logind again.
    if (!id || id->toString().isEmpty())
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(logind, managerPath, managerInterface, QStringLiteral("GetSession"));
    get << id->toString();
    if (const auto path = call(QDBusConnection::systemBus(), get); path && path->canConvert<QDBusObjectPath>())
        m_sessionPath = qvariant_cast<QDBusObjectPath>(*path).path();
    return m_sessionPath;
}

bool Session::screenIsLocked()
{
    const QString path = sessionPath();
    return !path.isEmpty() && isTrue(logindProperty(path, sessionInterface, QStringLiteral("LockedHint")));
}

bool Session::screensaverIsActive()
{
    for (const ScreenSaverService& s : screensavers) {
        const auto active = call(QDBusConnection::sessionBus(), QDBusMessage::createMethodCall(s.service, s.path, s.interface, QStringLiteral("GetActive")));
        // Any answer ends the search, even false or one of another type, which counts as false.
        // The second service is asked only when the first gives no answer at all.
        if (active)
            return isTrue(active);
    }
    return false;
}

bool Session::displayIsAsleep()
{
    // Only an X server knows; without one (offscreen, or no DISPLAY) the displays count as awake.
    Display* display = x11Display();
    if (!display)
        return false;
    bool asleep = false;
    int event = 0;
    int error = 0;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // The order matters: the extension must be present before the other DPMS calls are made, and
    // level and enabled mean something only once DPMSInfo() has filled them. If a step fails,
    // asleep stays false.
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display) && DPMSInfo(display, &level, &enabled))
        asleep = enabled && level != DPMSModeOn;
    return asleep;
}

// The caller borrows the result and must not close it: it belongs either to the application or to
// m_display.
_XDisplay* Session::x11Display()
{
    // The program's own connection where it has one, so the X server sees no second client.
    if (const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
            if (Display* display = x11->display())
                return display;
    if (!m_display)
        m_display.reset(XOpenDisplay(nullptr));
    return m_display.get();
}

bool Session::lidIsClosed()
{
    const auto closed = logindProperty(managerPath, managerInterface, QStringLiteral("LidClosed"));
    // Only a boolean settles it; a failed call or another type falls through to the lid file.
    if (closed && closed->userType() == QMetaType::fromType<bool>().id())
        return closed->toBool();
    // logind is missing in some containers and minimal systems; the ACPI file still answers there.
    return lidFromProc(m_procRoot).value_or(false);
}

std::optional<bool> Session::lidFromProc(const QString& procRoot)
{
    const QDir lids(procRoot + QStringLiteral("/acpi/button/lid"));
    // Lids are tried in name order, and the first whose state file opens and starts with "state:"
    // decides. The others are skipped, so nothing is returned only when none qualifies.
    for (const QString& lid : lids.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile state(lids.filePath(lid + QStringLiteral("/state")));
        if (!state.open(QIODevice::ReadOnly))
            continue;
        // "state:      closed" or "state:      open"
        const QByteArray line = state.readLine(256).trimmed();
        // "state:" is 6 characters long, so "state:      closed" leaves "closed" after trimming
        // and gives true; "state:      open" gives false.
        if (line.startsWith("state:"))
            return line.mid(6).trimmed() == "closed";
    }
    return std::nullopt;
}

void Session::startWatching()
{
    if (m_watching)
        return;
    // Without this flag a second call would connect the screen signals again, and each change
    // would then be emitted twice.
    m_watching = true;
    subscribe(true);
    // Taken before the timer starts, so the first poll reports only a change since now. Displays
    // already asleep at this point cause no displaysSlept().
    m_displayAsleep = displayIsAsleep();
    m_displayPoll.start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A new screen needs its own geometry connection. The loop below does the same for screens
        // already present, but emits nothing for them.
        m_screenConnections.push_back(connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            Q_EMIT screensChanged();
        }));
        m_screenConnections.push_back(connect(app, &QGuiApplication::screenRemoved, this, &Session::screensChanged));
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

void Session::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    subscribe(false);
    m_displayPoll.stop();
    // Some handles may belong to screens that are gone; disconnecting those has no effect.
    for (const auto& c : m_screenConnections)
        disconnect(c);
    m_screenConnections.clear();
}

void Session::watchScreen(QScreen* screen)
{
    m_screenConnections.push_back(connect(screen, &QScreen::geometryChanged, this, &Session::screensChanged));
}

// D-Bus matches a disconnect by the same service, path, interface, name and slot as the connect,
// so any change to a link() line must serve both directions.
void Session::subscribe(bool on)
{
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusConnection session = QDBusConnection::sessionBus();
    auto link = [on](QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                     const QString& name, QObject* receiver, const char* slot) {
        if (!bus.isConnected())
            return;
        if (on)
            bus.connect(service, path, interface, name, receiver, slot);
        else
            bus.disconnect(service, path, interface, name, receiver, slot);
    };
    const QString path = system.isConnected() ? sessionPath() : QString();
    // Without a session path only the lock subscriptions are left out; sleep and screensaver
    // signals are still linked.
    if (!path.isEmpty()) {
        link(system, logind, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(lockSignalled()));
        link(system, logind, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(unlockSignalled()));
        // The SLOT() strings are resolved at run time: renaming a slot or changing its parameters
        // still compiles here but stops the delivery.
        link(system, logind, path, properties, QStringLiteral("PropertiesChanged"), this,
             SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    link(system, logind, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    for (const ScreenSaverService& s : screensavers)
        link(session, s.service, s.path, s.interface, QStringLiteral("ActiveChanged"), this, SLOT(screensaverActiveChanged(bool)));
}

// One lock may be reported twice, by this signal and by the LockedHint change. Nothing here merges
// them, so receivers must bear repeats.
void Session::lockSignalled()
{
    Q_EMIT screenLocked();
}

void Session::unlockSignalled()
{
    Q_EMIT screenUnlocked();
}

void Session::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    // PropertiesChanged arrives for every interface of the session object, so others are dropped
    // here.
    if (interface != sessionInterface)
        return;
    const QString hint = QStringLiteral("LockedHint");
    bool locked = false;
    if (changed.contains(hint))
        locked = changed.value(hint).toBool();
    else if (invalidated.contains(hint))
        locked = screenIsLocked();
    else
        return;
    if (locked)
        Q_EMIT screenLocked();
    else
        Q_EMIT screenUnlocked();
}

void Session::prepareForSleep(bool starting)
{
    // logind sends true before the system sleeps and false after it has resumed; only the second
    // is a wake.
    if (!starting)
        Q_EMIT systemWoke();
}

void Session::screensaverActiveChanged(bool active)
{
    if (active)
        Q_EMIT screensaverStarted();
    else
        Q_EMIT screensaverStopped();
}

void Session::pollDisplay()
{
    const bool asleep = displayIsAsleep();
    // Only changes are emitted: readings of awake, asleep, asleep, awake give one displaysSlept()
    // and one displaysWoke(). A sleep shorter than the poll interval can pass unseen.
    if (asleep == m_displayAsleep)
        return;
    m_displayAsleep = asleep;
    if (asleep)
        Q_EMIT displaysSlept();
    else
        Q_EMIT displaysWoke();
}

}   // namespace Platform
