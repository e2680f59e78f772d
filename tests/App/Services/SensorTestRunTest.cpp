/*
 * Records short sensor tests from a replayed trace and follows the run through its phases: idle,
 * running, then done with a grade or failed with a message. The sensor must be watching before a
 * run can start, and the recording then lives in a temporary folder until a new test, a reset or a
 * cancel deletes it. Timers and the replay run in real time, so tests wait on the phase, while the
 * manual clock supplies only the dates. Saving copies the recording to the place the fake dialog
 * answers with.
 */
#include "App/Services/SensorTestRun.h"

#include "Kit/Clock.h"
#include "Kit/Sensor/LightSensor.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/WaitUntil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

using Phase = SensorTestRun::Phase;
using Kind = SensorTestRun::Phase::Kind;

namespace {

// A file that is missing or empty gives an empty string and no error, so comparing two reads
// proves something only if one is known to have text.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held; the folder must already exist.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The run refers to the sensor, so the sensor is declared first and outlives it. Both are pointers
// because they are built in the constructor's body, after the trace has been written.
struct SensorTestRunTest : testing::Test {
    // 2026-05-04 10:00:00 UTC.
    static constexpr Date start = Date{1777888800.0 - Date::unixOffset};

    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    std::filesystem::path temporary = root / "tmp";
    ManualClock clock{start};
    FakeDialogs dialogs;
    std::unique_ptr<LightSensor> sensor;
    std::unique_ptr<SensorTestRun> run;

    SensorTestRunTest()
    {
        // The run does not create this folder; without it a start fails, as a test below shows.
        std::filesystem::create_directory(temporary);
        // A steady 300-lux room for half a minute, read in real time so the sensor keeps watching.
        std::ofstream trace(root / "room.wbtrace");
        trace << "# wickbeam trace v1\n";
        // 3001 samples ten milliseconds apart, from 0 to 30000, each at 300 lux.
        for (int i = 0; i <= 3000; ++i)
            trace << i * 10 << " 300\n";
        // Closed here so that the whole trace is on disk before the replay opens it.
        trace.close();
        sensor = std::make_unique<LightSensor>(SensorEngine::openReplay((root / "room.wbtrace").string(),
                                                                        SensorEngine::Pace::realTime,
                                                                        SensorEngine::Config::defaults()));
        // A test of 150 ms in place of the usual minute, long enough to gather samples.
        make(std::chrono::milliseconds(150));
    }
    ~SensorTestRunTest() override
    {
        // The run goes first, while the sensor it uses still exists; then the sensor stops
        // watching.
        run.reset();
        sensor->stop();
    }

    // Replaces the current run; the new one is built before the old one is destroyed. The default
    // product name has a slash, which the suggested file name must not keep.
    void make(std::chrono::milliseconds length, const QString& model = QStringLiteral("Latitude 7440/7450"))
    {
        run = std::make_unique<SensorTestRun>(
            *sensor, SensorTestRun::Services{clock, dialogs, model, QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                             temporary, length});
    }

    // Starts a test and waits until it has been graded or has failed.
    void record()
    {
        run->start();
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_EQ(run->phase().kind, Kind::running);
        ASSERT_TRUE(waitUntil([&] { return run->phase().kind != Kind::running; }, 5000));
    }

    [[nodiscard]] std::size_t filesIn(const std::filesystem::path& folder) const
    {
        // Counts files and folders directly inside, without going deeper.
        return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
};

TEST_F(SensorTestRunTest, StartsOnlyWhileTheSensorWatches)
{
    run->start();   // the sensor has not started: off
    EXPECT_EQ(run->phase(), Phase::idle());
    // Started first, so that the lid is what stops the sensor and the refusal is tested for a
    // state other than off.
    sensor->start();
    sensor->stopForClosedLid();
    ASSERT_EQ(sensor->status(), LightSensor::Status::lidClosed());
    run->start();
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_EQ(run->timer(), nullptr);
    EXPECT_EQ(filesIn(temporary), 0u);
}

TEST_F(SensorTestRunTest, RecordsIntoTheTemporaryFolderWithItsNoteAndGrades)
{
    sensor->start();
    // Attached before the start, so that it sees the change to running as well as the one to done.
    QSignalSpy changes(run.get(), &SensorTestRun::phaseChanged);
    run->start();
    EXPECT_EQ(run->phase(), Phase::running(start));
    ASSERT_TRUE(run->recording());
    const std::filesystem::path recording = *run->recording();
    EXPECT_EQ(recording.parent_path(), temporary);
    // The name carries an upper-case UUID, in groups of 8, three times 4 and 12 digits.
    EXPECT_TRUE(std::regex_match(recording.filename().string(),
                                 std::regex("tessiv-sensor-test-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.wbtrace")));

    // A second start while it runs keeps the test as it is.
    const QTimer* timer = run->timer();
    // Moves the date on by five seconds, so a run that began again would show a later start.
    clock.advance(5);
    run->start();
    EXPECT_EQ(run->phase(), Phase::running(start));
    EXPECT_EQ(run->timer(), timer);
    EXPECT_EQ(run->recording(), recording);

    ASSERT_TRUE(waitUntil([&] { return run->phase().kind == Kind::done; }, 5000));
    // Running and done; the second start added no change.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(run->timer(), nullptr);
    // Grading the file again has to give the result the run reported, so the grade comes from what
    // was recorded.
    const SensorTest::Result graded = SensorTest::grade(recording.string());
    EXPECT_EQ(run->phase(), Phase::done(graded));
    EXPECT_EQ(run->lastSummary(), QString::fromStdString(graded.summary()));
    EXPECT_TRUE(std::filesystem::exists(recording));   // kept for saving
    const std::string text = readFile(recording);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 5);   // the sensor's samples, under the header
    EXPECT_NE(readFile(recording).find("# note: Tessiv sensor test v1, Latitude 7440/7450, Debian GNU/Linux 12 (bookworm)\n"),
              std::string::npos);
}

TEST_F(SensorTestRunTest, TheTestLastsAMinute)
{
    // Uses the real length and only inspects the timer, so the test need not wait a minute.
    make(SensorTestRun::length);
    sensor->start();
    run->start();
    ASSERT_NE(run->timer(), nullptr);
    EXPECT_TRUE(run->timer()->isSingleShot());
    EXPECT_EQ(run->timer()->intervalAsDuration(), std::chrono::seconds(60));
}

TEST_F(SensorTestRunTest, ANewTestDeletesTheLastRecordingFirst)
{
    sensor->start();
    record();
    // Copied, because the run names another file once the next test has started.
    const std::filesystem::path first = *run->recording();
    run->start();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(*run->recording()));
    // The new recording alone, so nothing of the first test is left in the folder.
    EXPECT_EQ(filesIn(temporary), 1u);
}

TEST_F(SensorTestRunTest, CancelAndResetEndIdleWithoutTheRecordingButKeepTheSummary)
{
    sensor->start();
    record();
    const std::optional<QString> summary = run->lastSummary();
    ASSERT_TRUE(summary);

    run->reset();
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_EQ(filesIn(temporary), 0u);

    make(SensorTestRun::length);
    run->start();
    // The timer has most of its minute left, so the cancel surely comes while the test is running.
    run->cancel();   // while running
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_EQ(run->timer(), nullptr);
    EXPECT_FALSE(run->recording());
    EXPECT_EQ(filesIn(temporary), 0u);
    run->cancel();   // while idle
    EXPECT_EQ(run->phase(), Phase::idle());
    EXPECT_FALSE(run->lastSummary());   // a new run knows no test of the one before
}

TEST_F(SensorTestRunTest, FailuresAreShownAndLeaveTheSummary)
{
    sensor->start();
    record();
    const std::optional<QString> summary = run->lastSummary();

    // The trace vanished before it could be read back.
    run->start();
    // Takes the name away while the sensor is still writing; the recording goes on, and the
    // failure shows only when the file is read back at the end.
    std::filesystem::remove(*run->recording());
    ASSERT_TRUE(waitUntil([&] { return run->phase().kind != Kind::running; }, 5000));
    EXPECT_EQ(run->phase().kind, Kind::failed);
    EXPECT_TRUE(run->phase().message.startsWith(QStringLiteral("Couldn't read the recording back: ")))
        << run->phase().message.toStdString();
    // Still the summary of the test before, since a failed one has none of its own.
    EXPECT_EQ(run->lastSummary(), summary);

    // No place to record.
    std::filesystem::remove_all(temporary);
    // Fails within the call itself, so there is no phase to wait for and no timer to end.
    run->start();
    EXPECT_EQ(run->phase().kind, Kind::failed);
    EXPECT_TRUE(run->phase().message.startsWith(QStringLiteral("Couldn't record: ")))
        << run->phase().message.toStdString();
    // Longer than the prefix, so a reason follows it.
    EXPECT_GT(run->phase().message.size(), QStringLiteral("Couldn't record: ").size());
    EXPECT_EQ(run->timer(), nullptr);
    EXPECT_FALSE(run->recording());
    EXPECT_EQ(run->lastSummary(), summary);
}

TEST_F(SensorTestRunTest, ARunReleasedBeforeTheEndLeavesNothingToFire)
{
    // Much shorter than the wait below, so the end falls due while that wait handles events.
    make(std::chrono::milliseconds(20));
    sensor->start();
    run->start();
    run.reset();
    QTest::qWait(60);   // past the end the run would have had; a fired timer would touch freed memory
    // Ends any recording through the sensor, as there is no run left to do it.
    sensor->stopRecording();
}

TEST_F(SensorTestRunTest, SavesACopyWhereTheUserChose)
{
    // Fixes the day that appears in the suggested name.
    clock.setNow(start);
    sensor->start();
    run->save();   // nothing recorded yet: no panel
    EXPECT_TRUE(dialogs.saves.empty());

    record();
    const Phase done = run->phase();
    const std::filesystem::path target = root / "kept.wbtrace";
    // Stays in place for later saves until it is reset.
    dialogs.saveAnswer = target;
    run->save();
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].title, QStringLiteral("Save the sensor test"));
    // A slash of the product name must not turn the name into a path.
    EXPECT_EQ(dialogs.saves[0].suggestedName, QStringLiteral("Tessiv sensor test Latitude 7440-7450 2026-05-04.wbtrace"));
    EXPECT_EQ(readFile(target), readFile(*run->recording()));
    EXPECT_EQ(dialogs.revealed, std::vector<std::filesystem::path>{target});
    EXPECT_EQ(run->phase(), done);

    // Over an older file, replaced whole, with nothing left beside it.
    writeFile(target, std::string(100'000, 'x'));
    run->save();
    EXPECT_EQ(readFile(target), readFile(*run->recording()));
    EXPECT_EQ(filesIn(root), 3u);   // room.wbtrace, tmp and kept.wbtrace

    // Cancelling the panel changes nothing.
    dialogs.saveAnswer.reset();
    run->save();
    // The two saves above; the cancelled one reveals nothing.
    EXPECT_EQ(dialogs.revealed.size(), 2u);
    EXPECT_EQ(run->phase(), done);
}

TEST_F(SensorTestRunTest, SavingOntoTheRecordingItselfChangesNothing)
{
    sensor->start();
    record();
    const std::string before = readFile(*run->recording());
    // Without this a lost recording would read as empty both times and pass the comparison.
    ASSERT_FALSE(before.empty());
    dialogs.saveAnswer = *run->recording();
    run->save();
    // Source and target are the same file here, and emptying the target before the copy would lose
    // the recording.
    EXPECT_EQ(readFile(*run->recording()), before);
    EXPECT_EQ(run->phase().kind, Kind::done);
    EXPECT_EQ(dialogs.revealed.size(), 1u);
}

TEST_F(SensorTestRunTest, AFailedSaveKeepsTheOlderFileAndTheSummary)
{
    sensor->start();
    record();
    const std::optional<QString> summary = run->lastSummary();
    const std::filesystem::path target = root / "kept.wbtrace";
    writeFile(target, "older");
    // The run is still done and still names the file, so the save gets as far as copying and fails
    // there.
    std::filesystem::remove(*run->recording());   // nothing left to copy
    dialogs.saveAnswer = target;
    run->save();
    EXPECT_EQ(run->phase().kind, Kind::failed);
    EXPECT_TRUE(run->phase().message.startsWith(QStringLiteral("Couldn't save the recording: ")))
        << run->phase().message.toStdString();
    // The copy has to succeed before the older file is touched.
    EXPECT_EQ(readFile(target), "older");
    EXPECT_TRUE(dialogs.revealed.empty());
    EXPECT_EQ(run->lastSummary(), summary);

    // A folder that does not exist.
    record();
    dialogs.saveAnswer = root / "missing" / "kept.wbtrace";
    run->save();
    EXPECT_TRUE(run->phase().message.startsWith(QStringLiteral("Couldn't save the recording: ")));
    // The save does not create the folder it was pointed to.
    EXPECT_FALSE(std::filesystem::exists(root / "missing"));
}

}   // namespace
