#pragma once

// What the self-update asks of an update mechanism: whether a check can start now, the automatic
// checks' switch, whether an update is under way, a quiet check for update information and a
// check as the user asks for one, which shows its outcome in the mechanism's own window.
// Promise: every signal is emitted on the main thread. A quiet check shows nothing to the user;
// it emits didFindValidUpdate when it finds a newer version, then didFinishUpdateCycle. A user's
// check emits willShowUpdate before it shows an update, then didFinishUpdateCycle.

#include <QObject>
#include <QString>

namespace Platform {

class Updater : public QObject {
    Q_OBJECT
public:
    enum class Check { updates, updateInformation };
    Q_ENUM(Check)

    using QObject::QObject;

    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    [[nodiscard]] virtual bool sessionInProgress() const = 0;
    virtual void checkForUpdateInformation() = 0;
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void didFindValidUpdate(const QString& version);
    // `error` is empty when the cycle ended without one.
    void didFinishUpdateCycle(Platform::Updater::Check check, const QString& error);
    void willShowUpdate(bool userInitiated);
};

}   // namespace Platform
