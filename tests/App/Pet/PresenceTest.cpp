/*
 * Drives Presence through a fake session whose fields hold the state the platform would report and
 * whose signals the tests emit by hand. Start reads that state; after that each signal either sets
 * a flag or triggers a look at the lid, and the three callbacks count what was passed on. So a
 * test sets the fields, starts, changes fields, emits, and then compares flags and counts. The lid
 * is read twice after a screen change, once at once and once after a delay, which is why some
 * tests wait for the fake's read counter.
 */
#include "App/Pet/Presence.h"

#include "Platform/Session/Session.h"
#include "tests/App/Pet/FakeSession.h"
#include "tests/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Counts {
    int wakes = 0;
    int lids = 0;
    int aways = 0;
};

class PresenceTest : public testing::Test {
protected:
    // The body runs after all members are built, so the handlers may use counts although it is
    // declared last.
    PresenceTest()
    {
        presence.onWake = [this] { ++counts.wakes; };
        presence.onLid = [this] { ++counts.lids; };
        presence.onAway = [this] { ++counts.aways; };
    }
    FakeSession session;
    // Declared after the session it works on, so it is built later and destroyed first. The short
    // delay keeps the second lid check well inside the one-second waits below.
    Presence presence{session, 20ms};
    Counts counts;
};

using Signal = void (Platform::Session::*)();

struct HandlerCase {
    const char* name;
    Signal signal;
    bool startLocked, startSaver, startAsleep;   // the state found at start
    bool lidAfter;                               // the lid the platform then reports
    bool locked, saver, asleep, away;            // the flags after the notification
    int wakes, lids;
};
class PresenceHandlers : public PresenceTest, public testing::WithParamInterface<HandlerCase> {};

TEST_P(PresenceHandlers, EachNotificationSetsItsFlagAndRecomputesAway)
{
    const HandlerCase& c = GetParam();
    session.locked = c.startLocked;
    session.screensaver = c.startSaver;
    session.asleep = c.startAsleep;
    presence.start();
    // Starting in an away state may itself call onAway, so only calls after this point are
    // counted.
    const int aways = counts.aways;
    // Set after start, so that start read the old lid and the notification is the first to find it
    // closed.
    session.lid = c.lidAfter;
    Q_EMIT (session.*c.signal)();
    EXPECT_EQ(presence.locked(), c.locked);
    EXPECT_EQ(presence.screensaver(), c.saver);
    EXPECT_EQ(presence.displayAsleep(), c.asleep);
    EXPECT_EQ(presence.isAway(), c.away);
    EXPECT_EQ(counts.wakes, c.wakes);
    EXPECT_EQ(counts.lids, c.lids);
    // A call is due only if the away state differs from the one at start. Lock goes from present
    // to away and expects 1; UnlockWhileSaverRuns was away and stays away through the saver, so it
    // expects 0.
    EXPECT_EQ(counts.aways - aways, c.away != (c.startLocked || c.startSaver || c.startAsleep) ? 1 : 0) << "told once of a change";
}

using S = Platform::Session;
INSTANTIATE_TEST_SUITE_P(Cases, PresenceHandlers, testing::Values(
    HandlerCase{"Lock", &S::screenLocked, false, false, false, false, true, false, false, true, 0, 0},
    HandlerCase{"Unlock", &S::screenUnlocked, true, false, false, false, false, false, false, false, 0, 0},
    HandlerCase{"UnlockWhileSaverRuns", &S::screenUnlocked, true, true, false, false, false, true, false, true, 0, 0},
    HandlerCase{"SaverStarts", &S::screensaverStarted, false, false, false, false, false, true, false, true, 0, 0},
    HandlerCase{"SaverStopsWhileLocked", &S::screensaverStopped, true, true, false, false, true, false, false, true, 0, 0},
    HandlerCase{"DisplaysSleep", &S::displaysSlept, false, false, false, false, false, false, true, true, 0, 0},
    HandlerCase{"DisplaysWake", &S::displaysWoke, false, false, true, false, false, false, false, false, 1, 0},
    HandlerCase{"SystemWakesLidUnchanged", &S::systemWoke, false, false, false, false, false, false, false, false, 1, 0},
    HandlerCase{"SystemWakesLidClosed", &S::systemWoke, false, false, false, true, false, false, false, false, 1, 1},
    HandlerCase{"ScreensChangeLidClosed", &S::screensChanged, false, false, false, true, false, false, false, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresenceTest, StartReadsTheStateAfreshAndAStaleAwayDoesNotSurviveARestart)
{
    session.locked = true;
    session.lid = true;
    presence.start();
    EXPECT_TRUE(presence.isAway());
    EXPECT_TRUE(presence.lidClosed());
    EXPECT_EQ(counts.lids, 0);   // reading the lid at start is no change

    Q_EMIT session.screensaverStarted();
    Q_EMIT session.displaysSlept();
    presence.stop();
    EXPECT_TRUE(presence.isAway());   // the flags keep their values while stopped
    // The saver and the sleeping displays were only signalled, never set in the fake's fields, so
    // clearing the lock leaves nothing there that says away. Flags carried over from before the
    // stop would fail the check below.
    session.locked = false;
    presence.start();
    EXPECT_FALSE(presence.isAway());
}

TEST_F(PresenceTest, StopAndStartNeverLeaveTwoRegistrations)
{
    presence.start();
    presence.start();
    presence.stop();
    presence.start();
    EXPECT_EQ(session.watching, 1);
    // With two registrations this one signal would count two wakes.
    Q_EMIT session.displaysWoke();
    EXPECT_EQ(counts.wakes, 1);

    presence.stop();
    EXPECT_EQ(session.watching, 0);
    EXPECT_FALSE(presence.isWatching());
    Q_EMIT session.screenLocked();
    Q_EMIT session.systemWoke();
    EXPECT_FALSE(presence.locked());
    EXPECT_EQ(counts.wakes, 1);
}

TEST_F(PresenceTest, TheDelayedLidCheckCatchesALateChangeOnce)
{
    presence.start();
    Q_EMIT session.screensChanged();   // the first check finds the lid still open
    EXPECT_EQ(counts.lids, 0);
    session.lid = true;
    // Taken after the immediate check, so the next read can only be the delayed one.
    const int reads = session.lidReads;
    // Waits for the read and not for the callback, so that the count is judged after the check has
    // run.
    ASSERT_TRUE(waitUntil([&] { return session.lidReads == reads + 1; }, 1000));
    EXPECT_EQ(counts.lids, 1);
    EXPECT_TRUE(presence.lidClosed());
}

TEST_F(PresenceTest, WithoutAnyChangeNeitherLidCheckCalls)
{
    presence.start();
    Q_EMIT session.screensChanged();
    const int reads = session.lidReads;
    ASSERT_TRUE(waitUntil([&] { return session.lidReads == reads + 1; }, 1000));
    EXPECT_EQ(counts.lids, 0);
}

TEST_F(PresenceTest, TheDelayedLidCheckStillRunsAfterAStop)
{
    presence.start();
    Q_EMIT session.screensChanged();
    presence.stop();
    // Changed after the stop, so only the check already pending can notice it.
    session.lid = true;
    ASSERT_TRUE(waitUntil([&] { return counts.lids == 1; }, 1000));
}

}   // namespace
