#pragma once

// The desktop session as the away watcher sees it: screen lock, screensaver, display sleep,
// system wake, the lid and changes of the screens.
// Promise: the queries ask, each with one D-Bus call of at most a second (or one X11 request):
// the logind session's LockedHint (the caller's session, found through logind's "auto" session);
// GetActive of org.freedesktop.ScreenSaver, then of org.gnome.ScreenSaver; the display's DPMS
// power level on the X server, over the program's own X connection when it runs on the xcb
// platform, else over one connection opened at the first query and kept (tried again at the next
// query while none could be opened); logind's LidClosed, then <procRoot>/acpi/button/lid/*/state. Each
// answers false where nothing tells (no bus, no logind, no screensaver, no X server, no lid).
// Between startWatching() and stopWatching() the signals below are emitted on the main thread:
// from the session's Lock and Unlock signals and its LockedHint changes, the ScreenSaver
// interfaces' ActiveChanged, logind's PrepareForSleep(false), the DPMS level polled every 2 s,
// and Qt's screens being added, removed or changing their geometry. Nothing throws. Logind does
// not announce lid changes, so the lid is only ever read on demand.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QScreen;
struct _XDisplay;

namespace Platform {

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QString procRoot = QStringLiteral("/proc"), QObject* parent = nullptr);
    ~Session() override;

    [[nodiscard]] virtual bool screenIsLocked();
    [[nodiscard]] virtual bool screensaverIsActive();
    [[nodiscard]] virtual bool displayIsAsleep();
    [[nodiscard]] virtual bool lidIsClosed();

    // Repeated calls are harmless: one subscription stands however often it is asked for.
    virtual void startWatching();
    virtual void stopWatching();

    // The first lid state file under the root: closed or not, or nothing where none is readable.
    [[nodiscard]] static std::optional<bool> lidFromProc(const QString& procRoot);

Q_SIGNALS:
    void screenLocked();
    void screenUnlocked();
    void screensaverStarted();
    void screensaverStopped();
    void displaysSlept();
    void displaysWoke();
    void systemWoke();
    void screensChanged();

private Q_SLOTS:
    void lockSignalled();
    void unlockSignalled();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void prepareForSleep(bool starting);
    void screensaverActiveChanged(bool active);

private:
    void pollDisplay();
    [[nodiscard]] _XDisplay* x11Display();
    void watchScreen(QScreen* screen);
    // The object path of the caller's logind session, found once.
    [[nodiscard]] QString sessionPath();
    void subscribe(bool on);

    QString m_procRoot;
    QString m_sessionPath;
    bool m_watching = false;
    bool m_displayAsleep = false;
    QTimer m_displayPoll;
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, CloseDisplay> m_display;
    std::vector<QMetaObject::Connection> m_screenConnections;
};

}   // namespace Platform
