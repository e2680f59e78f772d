#pragma once

// Self-update. In a build whose bundle information names an update feed, start() makes the update
// controller, publishes whether a check can start now, probes quietly 30 seconds after start,
// every six hours and on every wake, and when a probe finds a version never announced before
// (kept under "updates.announcedBuild", so once per user), opens the update window for it. Without
// a feed nothing starts. The version text answers either way. Main thread only.

#include "Platform/Bundle/Bundle.h"
#include "Platform/Updater/Updater.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
namespace Platform {
class Defaults;
class Session;
}   // namespace Platform

class Updates : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged FINAL)
public:
    static constexpr QLatin1StringView announcedBuildKey{"updates.announcedBuild"};
    static constexpr std::chrono::milliseconds firstProbeDelay{30'000};
    static constexpr std::chrono::milliseconds watchInterval{21'600'000};   // six hours
    static constexpr std::chrono::milliseconds retryDelay{1'000};
    // While an update is under way, a found version is tried again up to this attempt, then dropped.
    static constexpr int lastAttempt = 10;

    using MakeUpdater = std::function<std::unique_ptr<Platform::Updater>(const QUrl& feed)>;
    struct Timing {
        std::chrono::milliseconds firstProbe = firstProbeDelay;
        std::chrono::milliseconds watch = watchInterval;
        std::chrono::milliseconds retry = retryDelay;
    };
    // What a build updates from: its bundle information, the controller it makes for a feed, and
    // how the application is brought to the front. No information means no feed.
    struct Build {
        Platform::Bundle bundle = Platform::Bundle::withInfo(std::nullopt);
        MakeUpdater makeUpdater = {};
        std::function<void()> activate = {};
        Timing timing = {};
    };

    // Wakes come from the session's systemWoke. Without a build there is no feed.
    Updates(Platform::Defaults& defaults, Platform::Session& session, Build build, QObject* parent = nullptr);
    Updates(Platform::Defaults& defaults, Platform::Session& session);
    ~Updates() override;

    // Takes effect once, and only with a feed.
    void start();

    [[nodiscard]] bool canCheck() const { return m_canCheck; }
    // None until started with a feed. A user's check goes to controller()->checkForUpdates().
    [[nodiscard]] Platform::Updater* controller() const { return m_controller.get(); }
    // The bundle's short version, else "development".
    [[nodiscard]] QString version() const;
    // The version the last probe found, until it is announced or the next probe starts.
    [[nodiscard]] const std::optional<QString>& probed() const { return m_probed; }
    [[nodiscard]] const QTimer* watch() const { return m_watch; }

Q_SIGNALS:
    void canCheckChanged(bool canCheck);

private:
    void setCanCheck(bool canCheck);
    void probe();
    void cycleFinished(Platform::Updater::Check check);
    void announce(int attempt);
    void activate();

    Platform::Defaults& m_defaults;
    Platform::Session& m_session;
    Build m_build;
    std::unique_ptr<Platform::Updater> m_controller;
    bool m_canCheck = false;
    QTimer* m_watch = nullptr;
    QMetaObject::Connection m_wakeObserver;
    std::optional<QString> m_probed;
};
