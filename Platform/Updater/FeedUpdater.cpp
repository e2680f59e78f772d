/*
 * Fetches a small JSON feed, compares its version with the running one and reports the result
 * through signals and the presenter. check() marks the session as running, starts the GET and
 * returns; the reply's finished handler turns the answer into an Outcome, and finish() announces
 * it. Failures also pass through finish(), so each started check ends the session in one place.
 * m_inProgress is the state that keeps a second check from starting, and it stays set until the
 * presenter has returned.
 */
#include "Platform/Updater/FeedUpdater.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// None for an empty text, an empty part or a part too big for 64 bits: split() keeps empty parts,
// so "1..2" and "1.2." are refused, while "1.10" gives {1, 10}.
std::optional<std::vector<qulonglong>> versionParts(const QString& version)
{
    if (version.isEmpty())
        return std::nullopt;
    std::vector<qulonglong> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        // Digits only: toULongLong alone would take "+1" or " 1".
        const bool digits = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        const qulonglong value = part.toULongLong(&ok);
        if (!digits || !ok)
            return std::nullopt;
        parts.push_back(value);
    }
    return parts;
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that is not a numeric address gives a null QHostAddress and so is not loopback;
    // no name is looked up here.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}   // namespace

FeedUpdater::FeedUpdater(QUrl feed, QString currentVersion, Presenter present, QObject* parent)
    : Updater(parent),
      m_feed(std::move(feed)),
      m_currentVersion(std::move(currentVersion)),
      m_present(std::move(present)),
      m_network(new QNetworkAccessManager(this))
{
    // With this policy a redirect waits until redirectAllowed is emitted, which lets check() judge
    // each target before it is requested.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_network->setTransferTimeout(int(std::chrono::milliseconds(feedTimeout).count()));
}

FeedUpdater::~FeedUpdater() = default;

bool FeedUpdater::isAllowedFeed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url));
}

std::optional<FeedUpdater::Item> FeedUpdater::parseFeed(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue page = object.value(QLatin1String("page"));
    if (!version.isString() || !page.isString() || !versionParts(version.toString()))
        return std::nullopt;
    const QUrl url(page.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return Item{version.toString(), url};
}

std::optional<bool> FeedUpdater::isNewer(const QString& candidate, const QString& current)
{
    auto a = versionParts(candidate);
    auto b = versionParts(current);
    if (!a || !b)
        return std::nullopt;
    // The shorter version is filled with zeros so that vector comparison goes part by part: 1.2
    // against 1.2.0 is equal, and 1.10 is newer than 1.9 because 10 > 9 as numbers.
    const std::size_t size = std::max(a->size(), b->size());
    a->resize(size, 0);
    b->resize(size, 0);
    return *a > *b;
}

void FeedUpdater::setInProgress(bool inProgress)
{
    if (m_inProgress == inProgress)
        return;
    m_inProgress = inProgress;
    Q_EMIT canCheckForUpdatesChanged(!m_inProgress);
}

void FeedUpdater::check(Check kind)
{
    if (m_inProgress)
        return;
    setInProgress(true);
    if (!isAllowedFeed(m_feed)) {
        // Posted to the event loop rather than called, so the outcome arrives after check() has
        // returned, as it does for a network reply. With this object as context, the call is
        // dropped if the updater is destroyed first.
        QMetaObject::invokeMethod(this, [this, kind] { finish(kind, {Outcome::Kind::failed, {}, QStringLiteral("The update feed's address is not HTTPS.")}); },
                                  Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_feed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    // A feed is small; anything larger is not one, and is not read whole into memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    // A redirect is followed only to an address a feed may have, and never from HTTPS to HTTP.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        const bool downgrade = reply->url().scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
        if (isAllowedFeed(to) && !downgrade)
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, kind] {
        reply->deleteLater();
        Outcome outcome;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // One byte more than allowed is asked for, so a body of exactly maxFeedBytes passes and a
        // longer one is recognised without reading the rest.
        const QByteArray body = reply->read(maxFeedBytes + 1);
        // An abort by the handlers above also ends in finished, so the reply's error is looked at
        // before its address, status or body.
        if (reply->error() != QNetworkReply::NoError)
            outcome.error = body.size() > maxFeedBytes ? QStringLiteral("The update feed is too large.") : reply->errorString();
        else if (!isAllowedFeed(reply->url()))
            outcome.error = QStringLiteral("The update feed's address is not HTTPS.");
        else if (status != 200)
            outcome.error = QStringLiteral("The update feed answered with status %1.").arg(status);
        else if (body.size() > maxFeedBytes)
            outcome.error = QStringLiteral("The update feed is too large.");
        else if (const auto item = parseFeed(body); !item)
            outcome.error = QStringLiteral("The update feed could not be read.");
        else if (const auto newer = isNewer(item->version, m_currentVersion); !newer)
            outcome.error = QStringLiteral("This build's version cannot be compared.");
        else
            outcome = {*newer ? Outcome::Kind::update : Outcome::Kind::upToDate, *item, {}};
        finish(kind, outcome);
    });
}

void FeedUpdater::finish(Check kind, const Outcome& outcome)
{
    // A slot or a presenter that runs its own event loop may destroy this updater, so the members
    // are touched again only while the pointer still holds.
    QPointer self(this);
    if (outcome.kind == Outcome::Kind::update)
        Q_EMIT didFindValidUpdate(outcome.item.version);
    if (self && kind == Check::updates && m_present) {
        if (outcome.kind == Outcome::Kind::update)
            Q_EMIT willShowUpdate(true);
        if (self)
            m_present(outcome);
    }
    if (!self)
        return;
    // The session ends before the cycle's end is announced, so a slot of didFinishUpdateCycle can
    // start the next check at once.
    setInProgress(false);
    Q_EMIT didFinishUpdateCycle(kind, outcome.kind == Outcome::Kind::failed ? outcome.error : QString());
}

}   // namespace Platform
