#pragma once

// Ends the application through its event loop when the session asks the process to stop, so that
// what runs on quitting (saving the pet's mood) runs on a logout or a kill too.
// Promise: while an instance lives, SIGTERM, SIGINT and SIGHUP no longer end the process at once.
// The handler only writes the signal's number into a socket pair; the main loop then emits
// received() and calls QCoreApplication::quit(). The previous handlers come back when the instance
// ends. One instance at a time per process (a second one fails to install and changes nothing).
// Main thread only; never throws.

#include <QObject>

#include <array>

class QSocketNotifier;

namespace Platform {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> handled{15, 2, 1};   // SIGTERM, SIGINT, SIGHUP

    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signal);

private:
    void drain();

    std::array<int, 2> m_pair{-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}   // namespace Platform
