#pragma once

// The update mechanism over a feed that only tells: it reads what the newest version is and where
// its download page lives, and offers to open that page. It never downloads or runs anything.
// Promise: the feed is one JSON object {"version": "1.2.3", "page": "https://..."} of at most
// maxFeedBytes, read with one GET within feedTimeout. The feed's address must be HTTPS (plain
// HTTP is accepted only to a loopback address), a redirect is followed only to such an address and
// never from HTTPS to HTTP, and
// the page must be HTTPS, so a network attacker can neither change the answer nor send the user
// elsewhere. Versions are dotted whole numbers compared part by part, a missing part counting as
// 0; a version in another form is a failed check. One check at a time: a check asked for while one
// runs is ignored. A user's check hands its outcome to the presenter (which may block, as a
// modal window does); a quiet one shows nothing. Never throws.

#include "Platform/Updater/Updater.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace Platform {

class FeedUpdater final : public Updater {
    Q_OBJECT
public:
    static constexpr qint64 maxFeedBytes = 64 * 1024;
    static constexpr std::chrono::seconds feedTimeout{30};

    struct Item {
        QString version;
        QUrl page;
        friend bool operator==(const Item&, const Item&) = default;
    };
    // What a user's check found: a newer version, none, or why the check failed.
    struct Outcome {
        enum class Kind { update, upToDate, failed };
        Kind kind = Kind::failed;
        Item item;
        QString error;
    };
    using Presenter = std::function<void(const Outcome&)>;

    FeedUpdater(QUrl feed, QString currentVersion, Presenter present, QObject* parent = nullptr);
    ~FeedUpdater() override;

    [[nodiscard]] bool canCheckForUpdates() const override { return !m_inProgress; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool automatic) { m_automatic = automatic; }
    [[nodiscard]] bool sessionInProgress() const override { return m_inProgress; }
    void checkForUpdateInformation() override { check(Check::updateInformation); }
    void checkForUpdates() override { check(Check::updates); }

    [[nodiscard]] static bool isAllowedFeed(const QUrl& url);
    // The item of a feed's bytes; none for anything but the form above.
    [[nodiscard]] static std::optional<Item> parseFeed(const QByteArray& bytes);
    // Whether `candidate` is newer than `current`; none when either is not a dotted version.
    [[nodiscard]] static std::optional<bool> isNewer(const QString& candidate, const QString& current);

private:
    void check(Check kind);
    void finish(Check kind, const Outcome& outcome);
    void setInProgress(bool inProgress);

    QUrl m_feed;
    QString m_currentVersion;
    Presenter m_present;
    QNetworkAccessManager* m_network;
    bool m_automatic = true;
    bool m_inProgress = false;
};

}   // namespace Platform
