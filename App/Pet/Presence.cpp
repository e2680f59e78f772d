/*
 * Folds lock, screensaver and display sleep into one away state and tracks the lid beside it.
 * start() reads all four from the session, then connects its signals; each signal runs a handler
 * that updates a flag or checks the lid, and recompute() follows. onAway and onLid run only on a
 * change, onWake on every wake signal.
 */
#include "App/Pet/Presence.h"

#include "Platform/Failures/Failures.h"
#include "Platform/Session/Session.h"

#include <QTimer>

Presence::Presence(Platform::Session& session, std::chrono::milliseconds lidRecheck, QObject* parent)
    : QObject(parent), m_session(session), m_lidRecheck(lidRecheck)
{
}

Presence::~Presence()
{
    stop();
}

void Presence::start()
{
    if (isWatching())
        return;
    m_locked = m_session.screenIsLocked();
    // Stored without calling onLid, even when it differs from the last reading.
    m_lidClosed = m_session.lidIsClosed();
    // The desktop can tell both now, so a screensaver or a sleeping display seen before a stop
    // does not keep the user away after the next start.
    m_screensaver = m_session.screensaverIsActive();
    m_displayAsleep = m_session.displayIsAsleep();
    // Can call onAway before start() returns, when the fresh readings differ from the state kept
    // before.
    recompute();

    using S = Platform::Session;
    watch(&S::screenLocked, &Presence::lockedOn);
    watch(&S::screenUnlocked, &Presence::lockedOff);
    watch(&S::screensaverStarted, &Presence::screensaverOn);
    watch(&S::screensaverStopped, &Presence::screensaverOff);
    watch(&S::displaysSlept, &Presence::displaysSlept);
    watch(&S::displaysWoke, &Presence::displaysWoke);
    watch(&S::systemWoke, &Presence::systemWoke);
    watch(&S::screensChanged, &Presence::screensChanged);
    m_session.startWatching();
}

void Presence::stop()
{
    if (!isWatching())
        return;
    for (const auto& c : m_observers)
        disconnect(c);
    m_observers.clear();
    m_session.stopWatching();
}

template <class Signal>
void Presence::watch(Signal signal, void (Presence::*handler)())
{
    m_observers.push_back(connect(&m_session, signal, this, [this, handler] {
        // A callback must not unwind through the event loop.
        try {
            (this->*handler)();
        } catch (...) {
            Platform::Failures::noteHandled("following the session");
        }
        // Outside the try, so it runs even if onWake threw after displaysWoke() had cleared its
        // flag.
        recompute();
    }));
}

void Presence::recompute()
{
    const bool away = m_locked || m_displayAsleep || m_screensaver;
    if (away == m_isAway)
        return;
    // Stored first, so onAway finds the new state; locking while the screensaver runs leaves away
    // true and returns above.
    m_isAway = away;
    if (onAway)
        onAway();
}

void Presence::checkLid()
{
    const bool closed = m_session.lidIsClosed();
    if (closed == m_lidClosed)
        return;
    m_lidClosed = closed;
    if (onLid)
        onLid();
}

void Presence::lockedOn() { m_locked = true; }
void Presence::lockedOff() { m_locked = false; }
void Presence::screensaverOn() { m_screensaver = true; }
void Presence::screensaverOff() { m_screensaver = false; }
void Presence::displaysSlept() { m_displayAsleep = true; }

void Presence::displaysWoke()
{
    m_displayAsleep = false;
    // Runs before recompute(), so m_isAway can still be true here.
    if (onWake)
        onWake();
}

void Presence::systemWoke()
{
    if (onWake)
        onWake();
    checkLid();
}

void Presence::screensChanged()
{
    // Checked now and again after m_lidRecheck; the second check calls onLid only if the reading
    // changed in between.
    checkLid();
    // Runs even after a stop, as long as the watcher exists.
    QTimer::singleShot(m_lidRecheck, this, [this] {
        try {
            checkLid();
        } catch (...) {
            Platform::Failures::noteHandled("reading the lid");
        }
    });
}
