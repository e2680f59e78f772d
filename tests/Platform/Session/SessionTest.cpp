/*
 * Drives the session watcher with mocked logind and screensaver services, then checks the presence
 * watcher built on top of it. The fixture's helpers change the mocks over D-Bus, and the session
 * turns what the mocks announce into Qt signals that the spies collect. The mocks outlive each
 * test, so SetUp puts them back to a known state. A test that expects signals must start the
 * watching before it makes the change.
 */
#include "Platform/Session/Session.h"

#include "App/Pet/Presence.h"
#include "tests/MockBus.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString manager = QStringLiteral("/org/freedesktop/login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");

class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The helpers below set lock, lid and sleep state, so both services have to be mocks; one
        // that is not leads to a skip.
        if (!MockBus::isMock(QDBusConnection::systemBus(), logind, manager) || !MockBus::isMock(QDBusConnection::sessionBus(), saver, QStringLiteral("/org/freedesktop/ScreenSaver")))
            GTEST_SKIP() << MockBus::missing;
        // Every test starts from an unlocked session, no screensaver and an open lid.
        setHint(false);
        setSaver(false);
        setLid(false);
    }
    static bool onSession(const QString& method, const QVariantList& args = {})
    {
        return MockBus::call(QDBusConnection::systemBus(), logind, sessionPath, sessionInterface, method, args);
    }
    // A failed ASSERT returns from this helper only, not from its caller, though the test is still
    // marked as failed. GoogleTest allows it here because the function returns nothing.
    static void setHint(bool locked) { ASSERT_TRUE(onSession(QStringLiteral("SetLockedHint"), {locked})); }
    static void setSaver(bool active)
    {
        ASSERT_TRUE(MockBus::call(QDBusConnection::sessionBus(), saver, QStringLiteral("/org/freedesktop/ScreenSaver"), saver, QStringLiteral("SetActive"), {active}));
    }
    static void setLid(bool closed)
    {
        // The D-Bus method Set takes its value as a variant. Wrapping the bool in QDBusVariant
        // gives it that type; a bare bool would not match the method's signature.
        ASSERT_TRUE(MockBus::call(QDBusConnection::systemBus(), logind, manager, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                  {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("LidClosed"), QVariant::fromValue(QDBusVariant(closed))}));
    }
    static void prepareForSleep(bool starting)
    {
        // The arguments are the signal's interface, its name, its D-Bus signature ("b", one
        // boolean) and its values. True announces a sleep about to begin, false one that has
        // ended.
        ASSERT_TRUE(MockBus::call(QDBusConnection::systemBus(), logind, manager, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"),
                                  {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), QStringLiteral("b"), QVariantList{starting}}));
    }

    Platform::Session session;
};

}   // namespace

TEST_F(SessionTest, FollowsTheSessionsLockSignalsAndItsLockedHint)
{
    session.startWatching();
    QSignalSpy locked(&session, &Platform::Session::screenLocked);
    QSignalSpy unlocked(&session, &Platform::Session::screenUnlocked);
    ASSERT_TRUE(onSession(QStringLiteral("Lock")));
    ASSERT_TRUE(locked.wait(2000));
    ASSERT_TRUE(onSession(QStringLiteral("Unlock")));
    ASSERT_TRUE(unlocked.wait(2000));

    // The hint is a second source for the same pair of signals: changing the property must be
    // heard just like the Lock and Unlock signals, and the direct question must agree with it.
    setHint(true);
    ASSERT_TRUE(locked.wait(2000));
    EXPECT_TRUE(session.screenIsLocked());
    setHint(false);
    ASSERT_TRUE(unlocked.wait(2000));
    EXPECT_FALSE(session.screenIsLocked());
}

TEST_F(SessionTest, FollowsTheScreensaverAndAsksItWhetherItRuns)
{
    session.startWatching();
    QSignalSpy started(&session, &Platform::Session::screensaverStarted);
    QSignalSpy stopped(&session, &Platform::Session::screensaverStopped);
    setSaver(true);
    ASSERT_TRUE(started.wait(2000));
    // Asked after the signal has arrived, so the signal and the direct answer are checked against
    // each other in both directions.
    EXPECT_TRUE(session.screensaverIsActive());
    setSaver(false);
    ASSERT_TRUE(stopped.wait(2000));
    EXPECT_FALSE(session.screensaverIsActive());
}

TEST_F(SessionTest, OnlyTheEndOfASleepIsAWake)
{
    session.startWatching();
    QSignalSpy woke(&session, &Platform::Session::systemWoke);
    // Both halves of a sleep are sent, and only the second may be reported. Had the first been
    // taken for a wake, the count below would be 2.
    prepareForSleep(true);
    prepareForSleep(false);
    ASSERT_TRUE(woke.wait(2000));
    EXPECT_EQ(woke.count(), 1);
}

TEST_F(SessionTest, ReadsTheLidFromLogindOnDemand)
{
    // Nothing is being watched in this test, so each answer has to be fetched at the moment of
    // asking.
    EXPECT_FALSE(session.lidIsClosed());
    setLid(true);
    EXPECT_TRUE(session.lidIsClosed());
    setLid(false);
    EXPECT_FALSE(session.lidIsClosed());
}

TEST_F(SessionTest, StoppedItHearsNothingAndRestartedItHearsOnce)
{
    QSignalSpy locked(&session, &Platform::Session::screenLocked);
    QSignalSpy unlocked(&session, &Platform::Session::screenUnlocked);
    session.startWatching();
    session.stopWatching();
    // Sent while the session is stopped, so it must be lost for good and not turn up after the
    // restart.
    ASSERT_TRUE(onSession(QStringLiteral("Lock")));
    session.startWatching();
    // The second start must not connect again, or the single Unlock would be counted twice.
    session.startWatching();
    ASSERT_TRUE(onSession(QStringLiteral("Unlock")));
    // Signals of one sender arrive in order: the lock, had it been heard, came first.
    ASSERT_TRUE(unlocked.wait(2000));
    EXPECT_EQ(locked.count(), 0);
    EXPECT_EQ(unlocked.count(), 1);
}

TEST_F(SessionTest, ThePresenceWatcherIsAwayWhileLockedOrSaving)
{
    Presence presence(session);
    presence.start();
    EXPECT_FALSE(presence.isAway());
    QSignalSpy locked(&session, &Platform::Session::screenLocked);
    QSignalSpy unlocked(&session, &Platform::Session::screenUnlocked);
    QSignalSpy started(&session, &Platform::Session::screensaverStarted);
    QSignalSpy stopped(&session, &Platform::Session::screensaverStopped);
    ASSERT_TRUE(onSession(QStringLiteral("Lock")));
    ASSERT_TRUE(locked.wait(2000));
    EXPECT_TRUE(presence.isAway());
    // The screensaver starts before the unlock so that the two reasons for being away overlap, and
    // ending one must not clear the other.
    setSaver(true);
    ASSERT_TRUE(started.wait(2000));
    ASSERT_TRUE(onSession(QStringLiteral("Unlock")));
    ASSERT_TRUE(unlocked.wait(2000));
    EXPECT_TRUE(presence.isAway());   // the screensaver still runs
    setSaver(false);
    ASSERT_TRUE(stopped.wait(2000));
    EXPECT_FALSE(presence.isAway());

    int wakes = 0;
    int lids = 0;
    // The callbacks are set only now, so they count nothing from the steps above.
    presence.onWake = [&] { ++wakes; };
    presence.onLid = [&] { ++lids; };
    // The lid closes ahead of the wake, so the wake has something new to find: one lid callback,
    // with lidClosed() already giving the new state.
    setLid(true);
    QSignalSpy woke(&session, &Platform::Session::systemWoke);
    // Only the end of a sleep is sent, which is enough for a wake without a beginning before it.
    prepareForSleep(false);
    ASSERT_TRUE(woke.wait(2000));
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(lids, 1);   // the wake reads the lid again
    EXPECT_TRUE(presence.lidClosed());
}
