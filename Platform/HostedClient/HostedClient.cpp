/*
 * Talks to the hosted service over HTTP and keeps one signed-in session fresh while doing so. Data
 * calls build an address, wait in authorized() for the stored session to load and for any refresh
 * that is due, then go through call() and send(), which turn failures into ClientError exceptions.
 * Session changes pass through keep(), which updates memory, the store and the refresh timer
 * together. Everything is a coroutine, so m_session may change at each co_await and is checked
 * again afterwards.
 */
#include "Platform/HostedClient/HostedClient.h"

#include "Platform/Failures/Failures.h"
#include "Platform/HostedClient/ClientFailure.h"
#include "Platform/HostedClient/SessionTiming.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Platform {

namespace {

using Json = nlohmann::json;

constexpr qint64 readAhead = 256 * 1024;

// A body that is not JSON comes back as a discarded value instead of an exception.
Json parsed(const QByteArray& body)
{
    return Json::parse(body.begin(), body.end(), nullptr, false);
}

// A reply's body, read as it arrives and never past its limit; shared with the reply's
// connections, which may outlive the request's coroutine by a turn of the event loop.
struct Incoming {
    explicit Incoming(qint64 limit)
        : limit(limit)
    {
    }

    // Takes what has arrived; past the limit, ends the reply. Never throws: it runs in slots.
    void take(QNetworkReply& reply) noexcept
    {
        try {
            while (!refusal && !timedOut && reply.bytesAvailable() > 0) {
                // Asks for one byte more than may be kept: with a limit of 10 and 8 bytes held it
                // reads at most 3, and a body of 11 shows that the reply is too long, while one of
                // exactly 10 passes.
                body += reply.read(limit + 1 - body.size());
                if (body.size() > limit) {
                    // Set before abort(), which finishes the reply at once: a nested or later
                    // take() then sees the refusal and adds nothing.
                    refusal = "reply larger than " + std::to_string(limit) + " bytes";
                    body.clear();
                    reply.abort();
                }
            }
        } catch (...) {
            refusal = "reply could not be read";
            reply.abort();
        }
    }

    const qint64 limit;
    QByteArray body;
    std::optional<std::string> refusal;
    bool timedOut = false;
};

QByteArray jsonBytes(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

// Each segment percent-encoded, so that no character of a path can change what the address means.
QByteArray encodedPath(const QString& path)
{
    // Slashes stay as separators and the rest is encoded piece by piece: "a b/c?d" becomes
    // "a%20b/c%3Fd".
    QByteArrayList segments;
    for (const QString& segment : path.split(u'/'))
        segments.append(QUrl::toPercentEncoding(segment));
    return segments.join('/');
}

}   // namespace

HostedClient::HostedClient(QUrl url, QString key, SessionStore& store, QString storageKey, Options options,
                           QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_key(std::move(key))
    , m_store(store)
    , m_storageKey(std::move(storageKey))
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
    , m_refreshTimer(new QTimer(this))
{
    // Requests carry the key and often an access token in their headers, so redirects are followed
    // within the same origin and nowhere else.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // This limits a silence between bytes; a reply that keeps trickling is ended by the deadline
    // in send().
    m_network->setTransferTimeout(static_cast<int>(m_options.transferTimeout.count()));
    m_refreshTimer->setSingleShot(true);
    // The inner lambda takes the client as a parameter, not a capture: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. Its catch keeps a failed background refresh from going further than the log.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // Failures reach the next call that needs the session; a refused refresh has ended it already.
        [](HostedClient* client) -> QCoro::Task<> {
            try {
                co_await client->refresh();
            } catch (...) {
                Platform::Failures::noteHandled("refreshing the session");
            }
        }(this);
    });
    // The answer may come after this object is gone, hence the guarded pointer. The store itself
    // is held by reference and must outlive the client.
    m_store.read(m_storageKey, [self = QPointer(this)](const std::optional<std::string>& stored) {
        if (self)
            self->loaded(stored);
    });
}

HostedClient::~HostedClient()
{
    // Calls still waiting end now, as transport failures, while this object is whole. The awaiter
    // of a reply's finished signal is called by a queued call on the reply, which would never
    // come once the replies are gone: it is delivered here, and the calls do not stay suspended.
    const QList<QNetworkReply*> replies = m_network->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies)
        reply->abort();
    // Delivering the events resumes a waiting call and whatever awaits it, which may delete other
    // replies; the guarded copies turn null in that case.
    for (const QPointer<QNetworkReply>& reply : QList<QPointer<QNetworkReply>>(replies.begin(), replies.end()))
        if (reply)
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
}

std::int64_t HostedClient::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentSecsSinceEpoch();
}

QUrl HostedClient::endpoint(const QString& path) const
{
    // Trailing slashes are cut so that exactly one joins the two parts: a base ending in "/api//"
    // and the path "rest/v1/t" give "/api/rest/v1/t". The path must already be percent-encoded,
    // because strict parsing does not repair it but yields an invalid address.
    QByteArray base = m_url.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith('/'))
        base.chop(1);
    return QUrl::fromEncoded(base + '/' + path.toUtf8(), QUrl::StrictMode);
}

void HostedClient::loaded(const std::optional<std::string>& stored)
{
    // A session made while the store was still reading is newer than the one it kept.
    if (m_sessionLoaded)
        return;
    // Set before the signal, so that calls woken by it, and calls made from its listeners, do not
    // wait for a second one.
    m_sessionLoaded = true;
    if (stored)
        m_session = HostedSession::fromJson(*stored);
    // The stored form is used for its expiry time alone; a lifetime is passed only for sessions
    // that arrive through keep().
    if (m_session)
        m_refreshAt = SessionTiming::refreshAt(m_session->expiresAt, std::nullopt, m_options.refreshMargin);
    scheduleRefresh();
    Q_EMIT sessionLoaded();
    // Emitted a turn of the event loop later, so that code which connects right after construction
    // hears it even if the store answers at once. It comes with or without a session, but not when
    // keep() ran first.
    QTimer::singleShot(0, this, [this] { Q_EMIT authEvent(AuthEvent::initialSession); });
}

// The one way to replace or end the session after loading. Callers emit their authEvent after it,
// so that listeners find the new state in place.
void HostedClient::keep(std::optional<HostedSession> session)
{
    if (!m_sessionLoaded) {
        // From here on the store's answer is outdated: loaded() returns as soon as it sees this
        // flag.
        m_sessionLoaded = true;
        Q_EMIT sessionLoaded();
    }
    m_session = std::move(session);
    if (m_session) {
        m_refreshAt = SessionTiming::refreshAt(m_session->expiresAt, m_session->lifetime, m_options.refreshMargin);
        m_store.write(m_storageKey, m_session->toJson());
    } else
        m_store.remove(m_storageKey);
    scheduleRefresh();
}

// Restarts the timer for the current session, or leaves it stopped when there is none. It must run
// after m_refreshAt is set.
void HostedClient::scheduleRefresh()
{
    m_refreshTimer->stop();
    if (!m_session)
        return;
    const std::chrono::milliseconds due = std::chrono::seconds(SessionTiming::wait(m_refreshAt, now()));
    // The later of the two times wins: if the refresh is due in 5 s but the hold from the last
    // attempt has 20 s left, the timer runs for 20 s. An expired hold counts as 0.
    m_refreshTimer->start(std::max(due, std::chrono::milliseconds(m_refreshHold.remainingTime())));
}

bool HostedClient::needsRefresh() const
{
    // While a refresh runs the answer is true, so that the caller joins it. When none runs but the
    // last attempt began too recently, the answer is false and the call goes out with the session
    // it has.
    return now() >= m_refreshAt && (m_refreshing || m_refreshHold.hasExpired());
}

// Sends one request and returns the whole reply. A failing HTTP status is an ordinary result here,
// judged by the caller; exceptions stand for no reply, a broken one or one over the limit. The
// arguments are taken by value because they must survive the suspension.
QCoro::Task<HostedClient::Reply> HostedClient::send(QByteArray method, QUrl url, HeaderList headers,
                                                    std::optional<QByteArray> body, qint64 limit)
{
    QNetworkRequest request(url);
    // Nothing is read from a cache or written to one, so a reply fetched under one session cannot
    // answer a request made under another.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("apikey", m_key.toUtf8());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Guarded, because the reply can be deleted while this coroutine is suspended.
    QPointer<QNetworkReply> reply = body ? m_network->sendCustomRequest(request, method, *body)
                                         : m_network->sendCustomRequest(request, method);
    // Qt holds no more than this of a reply that has not been read yet, so that a fast endless
    // body waits in the connection rather than in memory.
    reply->setReadBufferSize(readAhead);
    const auto incoming = std::make_shared<Incoming>(limit);
    QNetworkReply* const replyObject = reply.data();
    // The reply is also the context of the connection and of the timer below, so neither can run
    // once it is deleted and the plain pointer stays valid in both.
    connect(replyObject, &QNetworkReply::readyRead, replyObject,
            [replyObject, incoming] { incoming->take(*replyObject); });
    QTimer::singleShot(m_options.deadline, replyObject, [replyObject, incoming] {
        // The flag goes up before abort(), which finishes the reply, so that the result is
        // reported as a timeout and not as a cancellation.
        incoming->timedOut = true;
        replyObject->abort();
    });
    // A signal that has already been emitted would not come again, and waiting for it would never
    // end.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply)
        throw ClientError::Transport(QNetworkReply::OperationCanceledError, "request cancelled");
    reply->deleteLater();
    // Collects what arrived since the last readyRead. It comes before the checks below because
    // this read, too, can pass the limit and set the refusal.
    incoming->take(*reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Our own reasons are tested before the reply's error: after abort() Qt reports a cancelled
    // operation, which would hide them.
    if (incoming->timedOut)
        throw ClientError::Transport(QNetworkReply::TimeoutError, "no whole reply within the deadline");
    if (incoming->refusal)
        throw ClientError::Http(status.toInt(), *incoming->refusal);
    // Network and proxy failures (Qt's codes below 200) also cut off a reply that had begun.
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throw ClientError::Transport(error, reply->errorString().toStdString());
    // Failing statuses come with an error of their own; one beside a success is the body's (a
    // compressed body that would not unpack within its limit), and the body is not whole.
    if (error != QNetworkReply::NoError && status.toInt() < 400)
        throw ClientError::Http(status.toInt(), "reply failed: " + reply->errorString().toStdString());
    Reply result{status.toInt(), {}, std::move(incoming->body)};
    for (const auto& pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    co_return result;
}

QCoro::Task<QByteArray> HostedClient::call(HostedService service, QByteArray method, QUrl url, HeaderList headers,
                                           std::optional<QByteArray> body, qint64 limit)
{
    const Reply reply =
        co_await send(std::move(method), std::move(url), std::move(headers), std::move(body), limit);
    // Anything outside 200 to 299 is a failure for the given service, so a 304 is one too.
    if (reply.status < 200 || reply.status > 299)
        throwServiceFailure(service, reply.status, reply.headers, reply.body);
    co_return reply.body;
}

QCoro::Task<HeaderList> HostedClient::authorized(HeaderList headers)
{
    if (!m_sessionLoaded)
        co_await qCoro(this, &HostedClient::sessionLoaded);
    // Without a session the application's key serves as the bearer token. With one, a failed
    // refresh throws; the request does not fall back to the key.
    QByteArray token = m_key.toUtf8();
    if (m_session) {
        const HostedSession session = co_await validSession();
        token = QByteArray::fromStdString(session.accessToken);
    }
    // Placed first because send() lets a later header of the same name replace an earlier one.
    headers.prepend({"Authorization", "Bearer " + token});
    co_return headers;
}

// Answers a copy of the session, refreshed first when that is due. A failed refresh ends this call
// with its error; calls made during the hold that follows skip the refresh and use the session
// still held.
QCoro::Task<HostedSession> HostedClient::validSession()
{
    if (!m_sessionLoaded)
        co_await qCoro(this, &HostedClient::sessionLoaded);
    if (!m_session)
        throw ClientError::Auth::noSession();
    if (needsRefresh())
        co_await refresh();
    // The session may have ended during the refresh, for example by signOut().
    if (!m_session)
        throw ClientError::Auth::noSession();
    // QCoro moves from what co_return names, so it gets a copy, never the member.
    HostedSession session = *m_session;
    co_return session;
}

// Lets one refresh run at a time. Whoever comes while it runs waits for refreshEnded and gets the
// same outcome, error included, so the refresh token is not sent twice in parallel.
QCoro::Task<> HostedClient::refresh()
{
    if (m_refreshing) {
        co_await qCoro(this, &HostedClient::refreshEnded);
        if (m_refreshError)
            std::rethrow_exception(m_refreshError);
        co_return;
    }
    m_refreshing = true;
    // The hold counts from the start of the attempt and applies whether it succeeds or fails.
    m_refreshHold = QDeadlineTimer(SessionTiming::refreshSpacing);
    m_refreshError = nullptr;
    try {
        co_await runRefresh();
    } catch (...) {
        m_refreshError = std::current_exception();
    }
    // Cleared before the signal, so that a listener which needs another refresh starts one instead
    // of waiting for this one.
    m_refreshing = false;
    // Copied because a listener of refreshEnded may start a new refresh, which resets the member.
    const std::exception_ptr error = m_refreshError;
    Q_EMIT refreshEnded();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> HostedClient::runRefresh()
{
    if (!m_session)
        throw ClientError::Auth::noSession();
    // Remembered to tell, after the wait, whether the session is still the one this request was
    // made for.
    const std::string used = m_session->refreshToken;
    QUrl url = endpoint(QStringLiteral("auth/v1/token"));
    url.setQuery(QStringLiteral("grant_type=refresh_token"));
    const HeaderList headers{{"Authorization", "Bearer " + m_key.toUtf8()}, {"Content-Type", "application/json"}};
    const QByteArray body = jsonBytes(Json{{"refresh_token", used}});
    // Uses send(), not call(), because the status must be looked at here before it becomes an
    // exception.
    const Reply reply = co_await send("POST", url, headers, body);
    // False when a sign-out or a new sign-in happened during the request; the reply then concerns
    // an old session and must not touch the present one.
    const bool current = m_session && m_session->refreshToken == used;
    // A 503 or a lost connection leaves the session in place, since neither says anything about
    // the token.
    if (reply.status >= 400 && reply.status < 500 && current) {
        // The service refused the refresh token: the session is over.
        keep(std::nullopt);
        Q_EMIT authEvent(AuthEvent::signedOut);
    }
    // Also reached after the session was ended above, so that the callers waiting for the refresh
    // get the service's error.
    if (reply.status < 200 || reply.status > 299)
        throwServiceFailure(HostedService::auth, reply.status, reply.headers, reply.body);
    const std::optional<HostedSession> session = HostedSession::fromReply(parsed(reply.body), now());
    if (!session)
        throw ClientError::Http(reply.status, "no session in the refresh reply");
    // A new session for a token no longer in use is dropped without an error.
    if (current) {
        keep(session);
        Q_EMIT authEvent(AuthEvent::tokenRefreshed);
    }
}

// Asks for a code to be sent and changes nothing here; the session begins in verifyOtp(). The key
// is the bearer token, so this works while signed out.
QCoro::Task<> HostedClient::signInWithOtp(QString email)
{
    const HeaderList headers{{"Authorization", "Bearer " + m_key.toUtf8()}, {"Content-Type", "application/json"}};
    const QByteArray body = jsonBytes(Json{{"email", email.toStdString()}, {"create_user", true}});
    const QUrl url = endpoint(QStringLiteral("auth/v1/otp"));
    co_await call(HostedService::auth, "POST", url, headers, body);
}

QCoro::Task<std::optional<HostedSession>> HostedClient::verifyOtp(QString email, QString token)
{
    const HeaderList headers{{"Authorization", "Bearer " + m_key.toUtf8()}, {"Content-Type", "application/json"}};
    const QByteArray body =
        jsonBytes(Json{{"email", email.toStdString()}, {"token", token.toStdString()}, {"type", "email"}});
    const QUrl url = endpoint(QStringLiteral("auth/v1/verify"));
    const QByteArray reply = co_await call(HostedService::auth, "POST", url, headers, body);
    const Json json = Json::parse(reply.begin(), reply.end());
    std::optional<HostedSession> session = HostedSession::fromReply(json, now());
    // A reply without a session is answered with nothing, leaves the held session alone and emits
    // no event.
    if (session) {
        keep(session);
        Q_EMIT authEvent(AuthEvent::signedIn);
    }
    co_return session;
}

QCoro::Task<> HostedClient::signOut()
{
    // With no session there is neither an event nor a request.
    if (!m_session)
        co_return;
    // Copied before keep() clears the session. For the same reason the header is built by hand
    // below: authorized() would find no session and send the key.
    const std::string token = m_session->accessToken;
    // The session ends here before the service hears of it: a sign-out without a network still signs out.
    keep(std::nullopt);
    Q_EMIT authEvent(AuthEvent::signedOut);
    QUrl url = endpoint(QStringLiteral("auth/v1/logout"));
    url.setQuery(QStringLiteral("scope=local"));
    const HeaderList headers{{"Authorization", "Bearer " + QByteArray::fromStdString(token)}};
    try {
        // An empty body is still a body: the optional is filled, so the POST goes out with zero
        // bytes.
        const QByteArray empty;
        co_await call(HostedService::auth, "POST", url, headers, empty);
    } catch (...) {
        Platform::Failures::noteHandled("telling the service of a sign-out");
    }
}

QCoro::Task<QByteArray> HostedClient::rest(RestRequest request)
{
    // The path is used as given, so the caller must have percent-encoded it; the query items are
    // encoded here.
    QUrl url = endpoint(QStringLiteral("rest/v1/") + request.path);
    if (!request.query.isEmpty()) {
        QByteArrayList items;
        // The comma stays readable in values and other reserved characters are encoded: the name
        // "id" with the value "in.(1,2)" gives "id=in.%281,2%29", and an "&" inside a value cannot
        // start a new item.
        for (const auto& [name, value] : request.query)
            items.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value, ",."));
        url.setQuery(QString::fromLatin1(items.join('&')), QUrl::StrictMode);
    }
    HeaderList headers = std::move(request.headers);
    // The database's default schema, named as the service's own clients name it.
    const bool reads = request.method == "GET" || request.method == "HEAD";
    headers.append(std::pair<QByteArray, QByteArray>(reads ? "Accept-Profile" : "Content-Profile", "public"));
    if (request.body)
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // May wait for the store or a refresh, and throws before anything is sent if that refresh
    // fails.
    headers = co_await authorized(std::move(headers));
    co_return co_await call(HostedService::rest, request.method, url, std::move(headers), std::move(request.body));
}

QCoro::Task<> HostedClient::upload(QString bucket, QString path, QByteArray data, QString contentType,
                                   QString cacheControl, bool upsert)
{
    // Bucket and path are joined first and encoded together, so slashes inside the path remain
    // folders of the address.
    const QUrl url = endpoint("storage/v1/object/" + QString::fromUtf8(encodedPath(bucket + u'/' + path)));
    // The cache time is the bare number of seconds: "3600" becomes "max-age=3600".
    HeaderList headers{{"cache-control", "max-age=" + cacheControl.toUtf8()},
                       {"content-type", contentType.toUtf8()},
                       {"x-upsert", upsert ? "true" : "false"}};
    headers = co_await authorized(std::move(headers));
    co_await call(HostedService::storage, "POST", url, std::move(headers), std::move(data));
}

QCoro::Task<> HostedClient::remove(QString bucket, QStringList paths)
{
    const QUrl url = endpoint("storage/v1/object/" + QString::fromUtf8(encodedPath(bucket)));
    // The paths travel as JSON text in the body, not in the address, so they are not
    // percent-encoded. An empty list is sent as an empty array.
    Json prefixes = Json::array();
    for (const QString& path : paths)
        prefixes.push_back(path.toStdString());
    const QByteArray body = jsonBytes(Json{{"prefixes", prefixes}});
    const HeaderList json{{"Content-Type", "application/json"}};
    HeaderList headers = co_await authorized(json);
    co_await call(HostedService::storage, "DELETE", url, std::move(headers), body);
}

QCoro::Task<QByteArray> HostedClient::download(QString bucket, QString path)
{
    const QUrl url = endpoint("storage/v1/object/" + QString::fromUtf8(encodedPath(bucket + u'/' + path)));
    HeaderList headers = co_await authorized(HeaderList());
    const std::optional<QByteArray> noBody;
    // Passes its own size limit where the other calls use the default. A larger object ends in an
    // exception, not in a shortened result.
    co_return co_await call(HostedService::storage, "GET", url, std::move(headers), noBody, downloadLimit);
}

QCoro::Task<QByteArray> HostedClient::invoke(QString function, QByteArray method, HeaderList headers)
{
    // The name is encoded as a single segment, so "a/b" becomes "a%2Fb" and cannot reach a deeper
    // address.
    const QUrl url = endpoint("functions/v1/" + QString::fromUtf8(QUrl::toPercentEncoding(function)));
    HeaderList sent = co_await authorized(HeaderList());
    // The caller's headers win over the defaults, as a later header of the same name would.
    for (const auto& header : headers) {
        // Names are compared without regard to case: a caller's "authorization" removes the
        // "Authorization" set from the session. Of two caller headers with the same name, the
        // later one stays.
        sent.removeIf([&](const auto& h) { return h.first.compare(header.first, Qt::CaseInsensitive) == 0; });
        sent.append(header);
    }
    const std::optional<QByteArray> noBody;
    co_return co_await call(HostedService::functions, std::move(method), url, std::move(sent), noBody);
}

}   // namespace Platform
