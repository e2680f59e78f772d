#include "Platform/Camera/CameraAccess.h"

#include "Platform/Camera/VideoDevices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace Platform {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString cameraInterface = QStringLiteral("org.freedesktop.portal.Camera");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Receives the portal's Response signal for one request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    explicit PortalResponse(std::function<void(bool)> done, QObject* parent) : QObject(parent), m_done(std::move(done)) {}
    void finish(bool granted)
    {
        if (m_done)
            std::exchange(m_done, nullptr)(granted);
        deleteLater();
    }
public Q_SLOTS:
    void response(uint code, const QVariantMap&) { finish(code == 0); }   // 0: granted, 1: refused, 2: dismissed

private:
    std::function<void(bool)> m_done;
};

// The portal names a request's object after the caller's unique bus name and its token.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool onGnome()
{
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0
            || desktop.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}   // namespace

CameraAccess::CameraAccess(QObject* parent)
    : CameraAccess(QStringLiteral("/"), QStringLiteral("org.freedesktop.portal.Desktop"), parent)
{
}

CameraAccess::CameraAccess(QString root, QString portalService, QObject* parent)
    : QObject(parent), m_root(std::move(root)), m_portalService(std::move(portalService))
{
}

CameraAccess::~CameraAccess() = default;

bool CameraAccess::sandboxed() const
{
    return QFileInfo::exists(m_root + QStringLiteral("/.flatpak-info"));
}

CameraAccess::Status CameraAccess::status() const
{
    if (sandboxed()) {
        if (!m_portalAnswer)
            return Status::notDetermined;
        return *m_portalAnswer ? Status::authorised : Status::denied;
    }
    const auto rights = videoDeviceRights((m_root + QStringLiteral("/dev")).toStdString());
    return rights == VideoDeviceRights::refused ? Status::denied : Status::authorised;
}

void CameraAccess::request(Answer answer)
{
    // The answer comes once, later, and only while this object lives.
    auto once = [self = QPointer(this), answer = std::move(answer)](bool granted) mutable {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [answer = std::exchange(answer, nullptr), granted] {
            if (answer)
                answer(granted);
        });
    };
    if (!sandboxed() || m_portalAnswer) {
        once(status() == Status::authorised);
        return;
    }
    askPortal(once);
}

void CameraAccess::askPortal(const std::function<void(bool)>& once)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto done = [self = QPointer(this), once](bool granted) {
        if (self)
            self->m_portalAnswer = granted;
        once(granted);
    };
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    const QString token = QStringLiteral("tessiv_camera_%1").arg(++m_requests);
    auto* response = new PortalResponse(done, this);
    // Subscribed before the call, so that an answer given at once is not missed.
    bus.connect(m_portalService, requestPath(bus, token), requestInterface, QStringLiteral("Response"), response,
                SLOT(response(uint, QVariantMap)));
    QTimer::singleShot(requestTimeout, response, [response] { response->finish(false); });

    QDBusMessage call = QDBusMessage::createMethodCall(m_portalService, portalPath, cameraInterface,
                                                       QStringLiteral("AccessCamera"));
    call << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), response);
    connect(watcher, &QDBusPendingCallWatcher::finished, response, [response, watcher] {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError())
            response->finish(false);
    });
}

bool CameraAccess::openPrivacySettings()
{
    if (!onGnome())
        return false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty())
        return false;
    for (const char* panel : {"camera", "privacy"}) {
        const QString entry = QStringLiteral("gnome-%1-panel.desktop").arg(QLatin1String(panel));
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty())
            return QProcess::startDetached(program, {QLatin1String(panel)});
    }
    return false;
}

}   // namespace Platform

#include "CameraAccess.moc"
