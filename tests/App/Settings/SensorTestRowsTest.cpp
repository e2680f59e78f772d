/*
 * Exercises the rows that start, follow and finish a one-minute light sensor test. Captions,
 * instructions, countdown and the look of each phase are static functions, checked against tables.
 * The widget tests put the rows over a SensorTestRun, which in turn uses a LightSensor replaying a
 * trace file written by the fixture. Two kinds of time are involved: sensor and timers run in real
 * time, so tests wait for them, while the countdown reads a manual clock that tests advance.
 */
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/SensorTestRows.h"
#include "Kit/Clock.h"
#include "tests/App/Controls/Stage.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/WaitUntil.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using Status = LightSensor::Status;
using Phase = SensorTestRun::Phase;
using Look = SensorTestRows::Look;

namespace {

struct StatusCase {
    const char* name;
    Status status;
    const char* caption;
    bool canStart;
};
class IdleRow : public testing::TestWithParam<StatusCase> {};

// elapsed is in seconds since the start of the run and may exceed the minute.
struct ElapsedCase {
    const char* name;
    double elapsed;
    const char* instruction;
    int secondsLeft;
};
class LiveBlock : public testing::TestWithParam<ElapsedCase> {};

// A result with a single step, in which callers vary just the room light: 300 passes and 5 is too
// dark. The step is dereferenced unchecked, so step 0 must exist.
SensorTest::Result graded(double room)
{
    return {{{*SensorTest::step(0), 20, 0}}, room, std::nullopt, std::nullopt, 9.5};
}

// The rows over a run of a replayed, steady 300-lux room that the sensor reads in real time.
struct SensorTestRowsTest : testing::Test {
    // Declared first so that the directory outlives the sensor and the run, which use files inside
    // it.
    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    ManualClock clock{Date{800'000'000}};
    FakeDialogs dialogs;
    std::unique_ptr<LightSensor> sensor;
    std::unique_ptr<SensorTestRun> run;
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    std::unique_ptr<SensorTestRows> rows;

    SensorTestRowsTest()
    {
        std::ofstream trace(root / "room.wbtrace");
        trace << "# wickbeam trace v1\n";
        // Writes 3001 samples, stamped 0 to 30000 in steps of 10, all with the same light value.
        for (int i = 0; i <= 3000; ++i)
            trace << i * 10 << " 300\n";
        // Flushes the trace to disk before the replay opens it. The sensor stays off until a test
        // calls start().
        trace.close();
        sensor = std::make_unique<LightSensor>(
            SensorEngine::openReplay((root / "room.wbtrace").string(), SensorEngine::Pace::realTime, SensorEngine::Config::defaults()));
        theme.setAppearance(Theme::Appearance::light);
    }
    // Tears down from the user to the used: the rows refer to the run and the run to the sensor,
    // so the sensor stops once nothing is attached to it.
    ~SensorTestRowsTest() override
    {
        rows.reset();
        run.reset();
        sensor->stop();
    }
    // Call it once per test: a second call would replace the run while the old rows still exist.
    // The default length is the real one; a test that has to reach the result passes a shorter
    // one.
    SensorTestRows& make(std::chrono::milliseconds length = SensorTestRun::length)
    {
        run = std::make_unique<SensorTestRun>(
            *sensor, SensorTestRun::Services{clock, dialogs, QStringLiteral("Latitude 7440"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                             root, length});
        rows = std::make_unique<SensorTestRows>(theme, font, *run, clock);
        rows->resize(420, 200);
        return *rows;
    }
};

}   // namespace

TEST_P(IdleRow, CaptionAndStartFollowTheSensor)
{
    EXPECT_EQ(SensorTestRows::idleCaption(GetParam().status), QString::fromUtf8(GetParam().caption));
    EXPECT_EQ(SensorTestRows::canStart(GetParam().status), GetParam().canStart);
    // The look offers the start control in every idle state, even when canStart() is false.
    // Whether the button is enabled is decided separately.
    const Look idle = SensorTestRows::look(Phase::idle(), GetParam().status);
    EXPECT_EQ(idle, (Look{QStringLiteral("sun.max.fill"), QStringLiteral("Sensor test"), QString::fromUtf8(GetParam().caption), Look::Control::start}));
}

// Armed, covered and dark all mean that the sensor is watching, so they share a caption and allow
// a start. The other three captions say what stands in the way.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleRow,
    testing::Values(StatusCase{"LidClosed", Status::lidClosed(), "Lid closed", false},
                    StatusCase{"Unavailable", Status::unavailable(QStringLiteral("no device")), "No light sensor", false},
                    StatusCase{"Off", Status::off(), "Turn on Cover the sensor in Petting first", false},
                    StatusCase{"Armed", Status::armed(), "A minute of covering and letting go, to see how this computer's sensor does", true},
                    StatusCase{"Covered", Status::covered(), "A minute of covering and letting go, to see how this computer's sensor does", true},
                    StatusCase{"Dark", Status::dark(), "A minute of covering and letting go, to see how this computer's sensor does", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LiveBlock, ShowsTheStepAndTheSecondsLeft)
{
    EXPECT_EQ(SensorTestRows::instruction(GetParam().elapsed), QString::fromUtf8(GetParam().instruction));
    EXPECT_EQ(SensorTestRows::secondsLeft(GetParam().elapsed), GetParam().secondsLeft);
    EXPECT_EQ(SensorTestRows::secondsLeftText(GetParam().elapsed), QString::number(GetParam().secondsLeft) + QStringLiteral(" seconds left"));
}

// Seconds are rounded up: 0.01 in leaves 59.99, shown as 60, and 59.5 leaves 0.5, shown as 1. Past
// the minute the count stops at 0, so 75 does not give -15. A new step begins exactly on its
// second, as at 10.
INSTANTIATE_TEST_SUITE_P(Cases, LiveBlock,
                         testing::Values(ElapsedCase{"AtTheStart", 0, "Sit as you usually do, hands off", 60},
                                         ElapsedCase{"JustAfter", 0.01, "Sit as you usually do, hands off", 60},
                                         ElapsedCase{"TenSecondsIn", 10, "Cover the sensor with your hand", 50},
                                         ElapsedCase{"LastSecond", 59.5, "Let go and sit back", 1},
                                         ElapsedCase{"MinuteOver", 60, "Reading it back…", 0},
                                         ElapsedCase{"LongOver", 75, "Reading it back…", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SensorTestRowsLook, FollowsThePhase)
{
    const Status armed = Status::armed();
    // Confirms that the two sample results fall on either side of passing; otherwise the looks
    // below would be checked against the wrong branch.
    ASSERT_TRUE(graded(300).allPassed());
    ASSERT_FALSE(graded(5).allPassed());
    // While running there is no caption, since the live block carries the text.
    EXPECT_EQ(SensorTestRows::look(Phase::running(Date{}), armed), (Look{QStringLiteral("sun.max.fill"), QStringLiteral("Sensor test"), std::nullopt, Look::Control::stop}));
    EXPECT_EQ(SensorTestRows::look(Phase::done(graded(300)), armed),
              (Look{QStringLiteral("checkmark.circle.fill"), QStringLiteral("Sensor test passed"), QString::fromStdString(graded(300).summary()),
                    Look::Control::done}));
    EXPECT_EQ(SensorTestRows::look(Phase::done(graded(5)), armed),
              (Look{QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("Sensor test"),
                    QStringLiteral("Too dark to test: turn on a light and try again."), Look::Control::done}));
    // A failed run has no result to save, so it offers start again instead of the done controls.
    EXPECT_EQ(SensorTestRows::look(Phase::failed(QStringLiteral("Couldn't record: full")), armed),
              (Look{QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("Sensor test"), QStringLiteral("Couldn't record: full"),
                    Look::Control::start}));
}

TEST_F(SensorTestRowsTest, StartIsEnabledOnceTheSensorWatchesWithoutReopening)
{
    SensorTestRows& shown = make();
    EXPECT_EQ(shown.row()->caption()->text(), QStringLiteral("Turn on Cover the sensor in Petting first"));
    EXPECT_FALSE(shown.startButton()->isEnabled());
    sensor->start();
    // The sensor reports asynchronously and the controls may change with it, so the button is
    // fetched and checked for null on each try. The rows are the same ones that were built while
    // the sensor was off.
    ASSERT_TRUE(waitUntil([&] { return shown.startButton() && shown.startButton()->isEnabled(); }, 2000));
    EXPECT_EQ(shown.row()->caption()->text(), QStringLiteral("A minute of covering and letting go, to see how this computer's sensor does"));
}

TEST_F(SensorTestRowsTest, TheLiveBlockCountsDownOnlyWhileOnScreenAndStopReturnsToIdle)
{
    sensor->start();
    SensorTestRows& shown = make();
    // A disabled button ignores clicks, so reaching the running phase also shows that the start
    // was enabled.
    QTest::mouseClick(shown.startButton(), Qt::LeftButton);
    ASSERT_EQ(run->phase().kind, Phase::Kind::running);
    ASSERT_TRUE(shown.stopButton());
    EXPECT_FALSE(shown.liveBlock()->isHidden());
    EXPECT_FALSE(shown.liveTimer()->isActive()) << "not on screen yet";
    // Showing the rows is what starts the live timer; a run in progress is not enough.
    shown.show();
    EXPECT_TRUE(shown.liveTimer()->isActive());
    EXPECT_EQ(shown.secondsText()->text(), QStringLiteral("60 seconds left"));

    // Leaves 60 - 10 = 50 seconds. The clock jumps at once, but the text changes on the next tick
    // of the real timer, hence the wait.
    clock.advance(10);
    ASSERT_TRUE(waitUntil([&] { return shown.secondsText()->text() == QStringLiteral("50 seconds left"); }, 2000));
    EXPECT_EQ(shown.instructionText()->text(), QStringLiteral("Cover the sensor with your hand"));
    // 10 of 60 seconds is a sixth of the bar. The tolerance of 1 covers rounding to a whole value.
    EXPECT_NEAR(shown.progress()->value(), shown.progress()->maximum() / 6.0, 1);
    shown.hide();
    EXPECT_FALSE(shown.liveTimer()->isActive());
    // Back on screen with the timer running, so that the inactive timer below is the effect of
    // stopping and not of being hidden.
    shown.show();

    QTest::mouseClick(shown.stopButton(), Qt::LeftButton);
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_TRUE(shown.liveBlock()->isHidden());
    EXPECT_FALSE(shown.liveTimer()->isActive());
    EXPECT_TRUE(shown.startButton());
}

TEST_F(SensorTestRowsTest, AgainAfterAResultDiscardsTheRecordingAndReturnsToIdle)
{
    sensor->start();
    // Nothing advances the manual clock here, so the run reaches its end through real time, after
    // 150 ms.
    SensorTestRows& shown = make(std::chrono::milliseconds(150));
    ASSERT_TRUE(waitUntil([&] { return shown.startButton()->isEnabled(); }, 2000));
    QTest::mouseClick(shown.startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return run->phase().kind == Phase::Kind::done; }, 5000));
    ASSERT_TRUE(shown.againButton() && shown.saveButton());
    EXPECT_TRUE(shown.saveButton()->style().prominent);
    EXPECT_FALSE(shown.againButton()->style().prominent);
    ASSERT_TRUE(run->recording());
    // Copies the path while the run still has it: discarding clears recording(), and the test must
    // then check that the file itself is gone.
    const std::filesystem::path recording = *run->recording();
    EXPECT_TRUE(std::filesystem::exists(recording));

    QTest::mouseClick(shown.againButton(), Qt::LeftButton);
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_FALSE(std::filesystem::exists(recording));
    EXPECT_EQ(run->recording(), std::nullopt);
    EXPECT_TRUE(shown.startButton());
    // Again leads back to idle and waits for a new click on start; it does not begin another run.
    EXPECT_EQ(run->timer(), nullptr) << "no new test";
}
