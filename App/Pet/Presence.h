#pragma once

// Whether the user is away (screen locked, screensaver running or displays asleep) and whether
// the lid is closed, with callbacks when the machine or its displays wake and when the lid changes.
// Used on the main thread only. Readers poll isAway() and lidClosed(); they are not published.

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

namespace Platform {
class Session;
}

class Presence : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds lidRecheckDelay{2000};

    // The lid is read again this long after the screens change, since a closing lid reaches the
    // power state after the screens have moved.
    explicit Presence(Platform::Session& session, std::chrono::milliseconds lidRecheck = lidRecheckDelay, QObject* parent = nullptr);
    ~Presence() override;

    [[nodiscard]] bool isAway() const { return m_isAway; }
    [[nodiscard]] bool lidClosed() const { return m_lidClosed; }
    [[nodiscard]] bool locked() const { return m_locked; }
    [[nodiscard]] bool displayAsleep() const { return m_displayAsleep; }
    [[nodiscard]] bool screensaver() const { return m_screensaver; }
    [[nodiscard]] bool isWatching() const { return !m_observers.empty(); }

    std::function<void()> onWake;   // the machine woke from sleep, or its displays did
    std::function<void()> onLid;    // lidClosed() changed
    std::function<void()> onAway;   // isAway() changed

    // Does nothing while watching. Reads the lock, the lid, the screensaver and display sleep
    // afresh, so that no stale state from before a stop survives.
    void start();
    // Ends every registration; the flags keep their values.
    void stop();

private:
    template <class Signal>
    void watch(Signal signal, void (Presence::*handler)());
    void recompute();
    void checkLid();

    void lockedOn();
    void lockedOff();
    void screensaverOn();
    void screensaverOff();
    void displaysSlept();
    void displaysWoke();
    void systemWoke();
    void screensChanged();

    Platform::Session& m_session;
    std::chrono::milliseconds m_lidRecheck;
    bool m_isAway = false;
    bool m_lidClosed = false;
    bool m_locked = false;
    bool m_displayAsleep = false;
    bool m_screensaver = false;
    std::vector<QMetaObject::Connection> m_observers;
};
