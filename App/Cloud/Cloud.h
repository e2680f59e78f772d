#pragma once

// Everything that talks to the hosted service, built once and tied to the account: the one
// backend (the hosted one when a server is configured, else one that knows no server), the pet
// sync, the XP reporter, the account and the friends model. The pet runs, counts XP and syncs only
// while the account is signed in with a session; every other state stops it and asks the user to
// sign in. A heartbeat every two minutes retries what needs the service. Main thread only; the
// coordinator has no stop, and every callback it installs holds its target weakly.

#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/CloudConfig.h"
#include "Kit/Cloud/FriendPictureCache.h"
#include "Kit/TaskHandle.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CloudBackend;
class CloudHost;
class Clock;
class Friends;
class PetModel;
class PetSync;
class QTimer;
class XPReporter;
namespace Platform {
class Defaults;
}

class Cloud : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds heartbeatInterval{120};

    // What the coordinator runs on; the references outlive it.
    struct Services {
        Platform::Defaults& defaults;
        const Clock& clock;
        // Friends' pictures on disk; none keeps them in memory only.
        std::optional<FriendPictureCache> pictureCache;
        // The hosted backend of a configured server.
        std::function<std::unique_ptr<CloudBackend>(const CloudConfig&)> hosted;
    };

    // Builds and wires everything; no network call, no window. Without a configuration the
    // account's error says that no server is configured.
    Cloud(PetModel& model, const std::optional<CloudConfig>& config, Services services, CloudHost& host,
          QObject* parent = nullptr);
    ~Cloud() override;

    [[nodiscard]] Account& account() const { return *m_account; }
    [[nodiscard]] PetSync& sync() const { return *m_sync; }
    [[nodiscard]] XPReporter& xp() const { return *m_xp; }
    [[nodiscard]] Friends& friends() const { return *m_friends; }

    // Once, when launching has finished: restores the account, follows each distinct state of it
    // one turn after it is published, and starts the heartbeat.
    void start();
    // The heartbeat's work: nothing without a session; otherwise, on the next turn, the profile
    // when none has loaded, then, while signed in, the sync's retry and a poll of friends.
    std::optional<TaskHandle> retry();
    // None before start().
    [[nodiscard]] const QTimer* heartbeat() const { return m_heartbeat; }

private:
    // The rest of start(), once the backend has read the kept session.
    void resume();
    void watch(const Account::State& state);
    void follow(const Account::State& state);
    QCoro::Task<> retrying();
    // The chosen pet when the library shows it.
    [[nodiscard]] std::optional<Uuid> visibleActivePet() const;

    PetModel& m_model;
    Services m_services;
    CloudHost& m_host;
    // First, so that it goes last: the four objects below call it until they are gone.
    std::unique_ptr<CloudBackend> m_backend;
    std::unique_ptr<PetSync> m_sync;
    std::unique_ptr<XPReporter> m_xp;
    std::unique_ptr<Account> m_account;
    std::unique_ptr<Friends> m_friends;
    std::optional<Account::State> m_passedOn;   // the last state handed to follow()
    QTimer* m_heartbeat = nullptr;
    bool m_started = false;
    // A state other than signed in with a session was followed since the last signed-in one.
    bool m_signingIn = false;
};
