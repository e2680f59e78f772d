#pragma once

// Our client of the hosted service's public HTTP interface: e-mail code sign-in with a kept
// session (auth at /auth/v1), the REST interface with its remote functions (/rest/v1), object
// storage (/storage/v1) and server functions (/functions/v1).
// Promise: every request carries the publishable key and, once signed in, the session's access
// token; nothing is cached, only same-origin redirects are followed, a transfer that stalls for
// transferTimeout or takes longer than deadline in all fails as a transport failure, and nothing
// is retried. A reply is read as it arrives and refused past its limit (replyLimit, pictures
// downloadLimit), as is a reply that the network layer marked as failed: both as Http failures.
// Failures are thrown as the ClientFailure kinds. The session is read from the store once,
// starting at construction; requests made before the read has answered wait for it. Every change
// of the session is handed to the store, which keeps it in the background: signing in never waits
// for the store, and a store that cannot keep it leaves it in memory for the run.
// An access token is refreshed refreshMargin before it expires (no sooner than halfway through the
// lifetime the service gave it), before use and ahead of time by a timer; only one refresh runs at
// a time, every caller that needs one awaits it, and none starts sooner than
// SessionTiming::refreshSpacing after the one before. A refresh that the service refuses ends the
// session (signedOut). Used on one thread only.

#include "Platform/HostedClient/HostedSession.h"
#include "Platform/HostedClient/ServiceFailure.h"
#include "Platform/HostedClient/SessionStore.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QNetworkAccessManager;
class QTimer;

namespace Platform {

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userDeleted };

// One request of the REST interface. Query values are in the interface's own syntax
// ("eq.<value>", "created_at.asc.nullslast").
struct RestRequest {
    QByteArray method = "GET";
    QString path;   // below /rest/v1/: "pets", "rpc/friends"
    QList<std::pair<QString, QString>> query;
    HeaderList headers;
    std::optional<QByteArray> body;   // JSON
};

class HostedClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds transferTimeout{30000};
        // The longest a request may take in all, however steadily its reply trickles in.
        std::chrono::milliseconds deadline{120000};
        std::int64_t refreshMargin = 60;   // seconds
        // Seconds since 1970; the system clock unless a test sets it.
        std::function<std::int64_t()> now;
    };

    // The largest reply read, in bytes: the service's JSON, and a downloaded picture (the picture
    // check takes up to 2 MiB; what lies a little above is its to refuse).
    static constexpr qint64 replyLimit = 4 * 1024 * 1024;
    static constexpr qint64 downloadLimit = 3 * 1024 * 1024;

    // storageKey: the name of the store's item ("sb-<project>-auth-token").
    HostedClient(QUrl url, QString key, SessionStore& store, QString storageKey, Options options,
                 QObject* parent = nullptr);
    ~HostedClient() override;

    // The session held now; no request, no refresh. None until the store's read has answered.
    [[nodiscard]] const std::optional<HostedSession>& session() const { return m_session; }
    // Whether the store's read has answered (or a session was made since).
    [[nodiscard]] bool isSessionLoaded() const { return m_sessionLoaded; }

    QCoro::Task<> signInWithOtp(QString email);
    // The session the service gave, also kept from now on; none when the reply held only a user.
    QCoro::Task<std::optional<HostedSession>> verifyOtp(QString email, QString token);
    // Local scope: the session ends here only. The stored session is deleted whatever the service says.
    QCoro::Task<> signOut();
    // The session, refreshed first when its token expires soon; Auth::noSession() without one.
    QCoro::Task<HostedSession> validSession();

    // The reply's body of a successful request.
    QCoro::Task<QByteArray> rest(RestRequest request);
    QCoro::Task<> upload(QString bucket, QString path, QByteArray data, QString contentType, QString cacheControl,
                         bool upsert);
    QCoro::Task<> remove(QString bucket, QStringList paths);
    QCoro::Task<QByteArray> download(QString bucket, QString path);
    QCoro::Task<QByteArray> invoke(QString function, QByteArray method, HeaderList headers);

Q_SIGNALS:
    // Once, when isSessionLoaded() becomes true.
    void sessionLoaded();
    // The first, initialSession, comes one event-loop turn after the session has loaded.
    void authEvent(Platform::AuthEvent event);
    void refreshEnded();

private:
    struct Reply {
        int status = 0;
        HeaderList headers;
        QByteArray body;
    };

    QCoro::Task<Reply> send(QByteArray method, QUrl url, HeaderList headers, std::optional<QByteArray> body,
                            qint64 limit = replyLimit);
    // Sends and throws the service's failure kind for any failing status.
    QCoro::Task<QByteArray> call(HostedService service, QByteArray method, QUrl url, HeaderList headers,
                                 std::optional<QByteArray> body, qint64 limit = replyLimit);
    QCoro::Task<HeaderList> authorized(HeaderList headers);
    QCoro::Task<> refresh();
    QCoro::Task<> runRefresh();
    void loaded(const std::optional<std::string>& stored);
    void keep(std::optional<HostedSession> session);
    void scheduleRefresh();
    // Whether validSession() refreshes first: the token is due, and a refresh runs or may start.
    [[nodiscard]] bool needsRefresh() const;
    [[nodiscard]] QUrl endpoint(const QString& path) const;
    [[nodiscard]] std::int64_t now() const;

    QUrl m_url;
    QString m_key;
    SessionStore& m_store;
    QString m_storageKey;
    Options m_options;
    QNetworkAccessManager* m_network;
    QTimer* m_refreshTimer;
    std::optional<HostedSession> m_session;
    std::int64_t m_refreshAt = 0;   // seconds since 1970 on the local clock
    QDeadlineTimer m_refreshHold{0};   // no refresh starts before it expires
    bool m_sessionLoaded = false;
    bool m_refreshing = false;
    std::exception_ptr m_refreshError;
};

}   // namespace Platform
