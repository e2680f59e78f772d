#include "Kit/Sensor/LightSensor.h"

#include "Kit/Clock.h"
#include "Kit/Numbers.h"
#include "tests/FakeSysfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using Event = SensorEngine::Event;
using Status = LightSensor::Status;

namespace {

struct Line {
    double timeMs;
    double lux;
};

std::string writeTrace(const QTemporaryDir& dir, const std::vector<Line>& lines, const char* name = "replay.wbtrace")
{
    const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
    std::ofstream out(path);
    out << "# wickbeam trace v1\n";
    for (const Line& l : lines) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %.2f\n", l.timeMs, l.lux);
        out << text;
    }
    return path;
}

// A room of 300 lux, then a hand held on the sensor for 20 seconds, one reading every 10 ms: in
// real time the sensor thread stays covered and never waits long for its next reading.
std::vector<Line> heldCover()
{
    std::vector<Line> lines{{0, 300}};
    for (int i = 1; i <= 2000; ++i)
        lines.push_back({i * 10.0, 10});
    return lines;
}

std::unique_ptr<SensorEngine> replay(const std::string& path, SensorEngine::Pace pace = SensorEngine::Pace::fullSpeed)
{
    return SensorEngine::openReplay(path, pace, SensorEngine::Config::defaults());
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int threadsNamed(const char* name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(task + QStringLiteral("/comm")).toStdString());
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    return count;
}

// A monotonic clock that stands still and counts how often the sensor thread asked it.
class StillClock final : public Clock {
public:
    [[nodiscard]] Date now() const override { return {}; }
    [[nodiscard]] double monotonic() const override
    {
        ++m_reads;
        return 0;
    }
    [[nodiscard]] int reads() const { return m_reads; }

private:
    mutable std::atomic<int> m_reads = 0;
};

// Each reading 0.25 s after the one before on the monotonic clock, while the wall clock is set
// back an hour every time.
class WallClockGoingBack final : public Clock {
public:
    [[nodiscard]] Date now() const override { return {m_wall -= 3600}; }
    [[nodiscard]] double monotonic() const override { return m_monotonic += 0.25; }

private:
    mutable std::atomic<double> m_wall = 0;
    mutable std::atomic<double> m_monotonic = 0;
};

// Logs the callbacks in the order they ran.
struct Callbacks {
    explicit Callbacks(LightSensor& sensor)
    {
        sensor.onCover = [this] { log.emplace_back("cover"); };
        sensor.onUncover = [this] { log.emplace_back("uncover"); };
    }
    std::vector<std::string> log;
};

std::vector<std::string> events(std::initializer_list<const char*> names)
{
    return {names.begin(), names.end()};
}

// A built-in light sensor reading `lux`, found by the service's next start.
void addLightSensor(FakeSysfs& sysfs, double lux)
{
    sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", Numbers::fixed(lux, 2) + "\n");
    sysfs.exportAsRoot();
}

constexpr int patience = 5000;   // ms; only a failing case waits this long

}   // namespace

TEST(LightSensorTest, HandsOverTheFirstReadingAtOnceAndReleasesACoverWhenTheSourceEnds)
{
    QTemporaryDir dir;
    const std::string path = writeTrace(dir, {{0, 300}, {100, 300}, {200, 10}, {300, 10}, {400, 10}, {500, 10}});
    LightSensor sensor(replay(path), std::make_shared<StillClock>());
    Callbacks callbacks(sensor);
    QSignalSpy luxes(&sensor, &LightSensor::luxChanged);

    sensor.start();
    EXPECT_TRUE(sensor.isRunning());
    EXPECT_EQ(sensor.status(), Status::armed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.status() == Status::off(); }, patience));

    // The clock never moved: only the first reading and the cover got through the throttle, and the
    // end of the source took the hand off.
    ASSERT_EQ(luxes.count(), 2);
    EXPECT_EQ(luxes.at(0).at(0).toDouble(), 300);
    EXPECT_EQ(luxes.at(1).at(0).toDouble(), 10);
    EXPECT_EQ(sensor.room(), 300);
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
    EXPECT_EQ(sensor.lastEvent(), Event::uncover);

    // The ended thread counts as running until the next stop; a start in between does nothing.
    EXPECT_TRUE(sensor.isRunning());
    sensor.start();
    EXPECT_EQ(sensor.status(), Status::off());
    sensor.stop();
    EXPECT_FALSE(sensor.isRunning());
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
    EXPECT_FALSE(sensor.lastEvent());
}

TEST(LightSensorTest, ThrottleFollowsTheMonotonicClockNotTheWallClock)
{
    QTemporaryDir dir;
    const std::string path = writeTrace(dir, {{0, 100}, {100, 200}, {200, 300}, {300, 400}});

    LightSensor moving(replay(path), std::make_shared<WallClockGoingBack>());
    QSignalSpy shown(&moving, &LightSensor::luxChanged);
    moving.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving.status() == Status::off(); }, patience));
    ASSERT_EQ(shown.count(), 4);
    EXPECT_EQ(moving.lux(), 400);
    EXPECT_DOUBLE_EQ(moving.room(), 100 + 0.3 * 100 + 0.3 * (300 - 130) + 0.3 * (400 - 181));
    moving.stop();

    LightSensor still(replay(path), std::make_shared<StillClock>());
    still.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return still.status() == Status::off(); }, patience));
    EXPECT_EQ(still.lux(), 100);
    still.stop();
}

TEST(LightSensorTest, RecordsEverySampleButShowsOnlyUsableOnes)
{
    QTemporaryDir dir;
    const std::string path = writeTrace(dir, {{5000, 300}, {5100, -1}, {5200.2, 250}});
    const std::string recording = dir.filePath(QStringLiteral("recording.wbtrace")).toStdString();
    LightSensor sensor(replay(path), std::make_shared<WallClockGoingBack>());
    QSignalSpy shown(&sensor, &LightSensor::luxChanged);

    sensor.startRecording(std::make_unique<SensorRecorder>(recording, ""));
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.status() == Status::off(); }, patience));
    sensor.stop();
    sensor.stopRecording();

    EXPECT_EQ(readFile(recording), "# wickbeam trace v1\n0.0 300.00\n100.0 -1.00\n200.2 250.00\n");
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(1).at(0).toDouble(), 250);
}

TEST(LightSensorTest, AttachingARecorderReleasesTheOneBefore)
{
    QTemporaryDir dir;
    const std::string first = dir.filePath(QStringLiteral("first.wbtrace")).toStdString();
    const std::string second = dir.filePath(QStringLiteral("second.wbtrace")).toStdString();
    LightSensor sensor(SensorEngine::Config::defaults());
    sensor.startRecording(std::make_unique<SensorRecorder>(first, "first"));
    sensor.startRecording(std::make_unique<SensorRecorder>(second, ""));
    EXPECT_EQ(readFile(first), "# wickbeam trace v1\n# note: first\n");
    sensor.stopRecording();
    sensor.stopRecording();
    EXPECT_EQ(readFile(second), "# wickbeam trace v1\n");
}

TEST(LightSensorTest, StopUnderTheHandEndsTheCoverOnce)
{
    QTemporaryDir dir;
    LightSensor sensor(replay(writeTrace(dir, heldCover()), SensorEngine::Pace::realTime), std::make_shared<StillClock>());
    Callbacks callbacks(sensor);
    QSignalSpy lastEvents(&sensor, &LightSensor::lastEventChanged);
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lastEvent() == Event::cover; }, patience));
    EXPECT_EQ(sensor.status(), Status::covered());

    sensor.stop();
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
    EXPECT_FALSE(sensor.lastEvent());
    EXPECT_EQ(lastEvents.count(), 3);   // cover, uncover, none
    EXPECT_EQ(sensor.status(), Status::off());
    sensor.stop();
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
}

TEST(LightSensorTest, RelearningUnderTheHandReleasesItAndKeepsTheReading)
{
    QTemporaryDir dir;
    LightSensor sensor(replay(writeTrace(dir, heldCover()), SensorEngine::Pace::realTime), std::make_shared<StillClock>());
    Callbacks callbacks(sensor);
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lastEvent() == Event::cover; }, patience));

    sensor.recalibrate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lastEvent() == Event::uncover; }, patience));
    EXPECT_EQ(sensor.status(), Status::armed());
    EXPECT_EQ(sensor.lux(), 10);
    EXPECT_EQ(sensor.room(), 300);
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
    sensor.stop();
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
}

TEST(LightSensorTest, StartingTwiceRunsOneNamedThreadAndDestructionEndsIt)
{
    QTemporaryDir dir;
    auto sensor = std::make_unique<LightSensor>(replay(writeTrace(dir, heldCover()), SensorEngine::Pace::realTime));
    Callbacks callbacks(*sensor);
    sensor->start();
    sensor->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->lastEvent() == Event::cover; }, patience));
    EXPECT_EQ(threadsNamed("tessiv.sensor"), 1);
    sensor.reset();
    // A joined thread's task can stay listed for a moment while the kernel tears it down.
    EXPECT_TRUE(QTest::qWaitFor([] { return threadsNamed("tessiv.sensor") == 0; }, 1000));
    EXPECT_EQ(callbacks.log, events({"cover"}));
}

TEST(LightSensorTest, AStopFromAStatusObserverEndsTheHandOverUnderWay)
{
    QTemporaryDir dir;
    LightSensor sensor(replay(writeTrace(dir, {{0, 300}, {100, 10}, {200, 10}, {300, 10}})), std::make_shared<StillClock>());
    Callbacks callbacks(sensor);
    QObject::connect(&sensor, &LightSensor::statusChanged, &sensor, [&] {
        if (sensor.status() == Status::covered())
            sensor.stop();
    });
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sensor.isRunning(); }, patience));
    QCoreApplication::processEvents();

    // The cover that brought the status arrived after the stop: it must not leave a hand counted.
    EXPECT_EQ(sensor.status(), Status::off());
    EXPECT_FALSE(sensor.lastEvent());
    EXPECT_TRUE(callbacks.log.empty());
    EXPECT_EQ(sensor.lux(), 300);
}

TEST(LightSensorTest, AHandOverQueuedBeforeStopChangesNothing)
{
    // Counts the queued calls that reach the service.
    struct Deliveries : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::MetaCall;
            return false;
        }
        int count = 0;
    };

    QTemporaryDir dir;
    const auto clock = std::make_shared<StillClock>();
    LightSensor sensor(replay(writeTrace(dir, {{0, 300}, {100, 10}, {200, 10}, {300, 10}, {400, 10}})), clock);
    Callbacks callbacks(sensor);
    Deliveries deliveries;
    sensor.installEventFilter(&deliveries);

    sensor.start();
    // Without turning the event loop, patience until the thread has judged every reading: the first
    // reading and the cover are then queued for the main thread.
    for (int i = 0; i < patience && clock->reads() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(clock->reads(), 5);
    sensor.stop();
    QCoreApplication::processEvents();

    EXPECT_GE(deliveries.count, 2);
    EXPECT_EQ(sensor.status(), Status::off());
    EXPECT_EQ(sensor.lux(), 0);
    EXPECT_EQ(sensor.room(), 0);
    EXPECT_FALSE(sensor.lastEvent());
    EXPECT_TRUE(callbacks.log.empty());
}

TEST(LightSensorTest, StopBeforeStartKeepsTheStatusAndAClosedLidShows)
{
    LightSensor sensor(SensorEngine::Config::defaults());
    QSignalSpy statuses(&sensor, &LightSensor::statusChanged);
    sensor.stop();
    sensor.recalibrate();
    EXPECT_EQ(statuses.count(), 0);
    EXPECT_FALSE(sensor.isRunning());
    sensor.stopForClosedLid();
    EXPECT_EQ(sensor.status(), Status::lidClosed());
    EXPECT_EQ(sensor.config(), SensorEngine::Config::defaults());
}

TEST(LightSensorTest, StartingAfterAFailedStartTriesTheSensorAgain)
{
    FakeSysfs sysfs;
    sysfs.exportAsRoot();
    LightSensor sensor(SensorEngine::Config::defaults());
    sensor.start();
    const Status missing = Status::unavailable(QStringLiteral("no ambient light sensor found on this machine"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.status() == missing; }, patience));
    EXPECT_FALSE(sensor.isRunning());
    sensor.stop();
    EXPECT_EQ(sensor.status(), missing);

    addLightSensor(sysfs, 250);
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.status() == Status::armed(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lux() == 250; }, patience));
    EXPECT_EQ(sensor.room(), 250);
    sensor.stop();
}

// A sysfs attribute that blocks its reader until a value is written: here a FIFO, fed late.
TEST(LightSensorTest, ASensorThatBlocksNeverHoldsUpTheMainThread)
{
    FakeSysfs sysfs;
    const std::filesystem::path attribute = sysfs.root() / "bus/iio/devices/iio:device0/in_illuminance_input";
    std::filesystem::create_directories(attribute.parent_path());
    ASSERT_EQ(::mkfifo(attribute.c_str(), 0600), 0);
    sysfs.exportAsRoot();
    std::atomic<bool> done = false;
    std::thread feeder([&] {
        // A reader that went away must not end the test program with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        while (!done) {
            // Once a reader waits, gives it one reading and ends that read with the close.
            const int fifo = ::open(attribute.c_str(), O_WRONLY | O_NONBLOCK);
            if (fifo < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            (void)!::write(fifo, "42\n", 3);
            ::close(fifo);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));   // that reader's turn, not the next one's
        }
    });

    LightSensor sensor(SensorEngine::Config::defaults());
    QElapsedTimer elapsed;
    elapsed.start();
    sensor.start();
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_TRUE(sensor.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sensor.lux() == 42; }, patience));
    sensor.stop();
    done = true;
    feeder.join();
}

TEST(LightSensorTest, AThreadThatOutlivedTheStopWaitNeverResumes)
{
    QTemporaryDir dir;
    FakeSysfs sysfs;
    addLightSensor(sysfs, 100);
    const std::string recording = dir.filePath(QStringLiteral("recording.wbtrace")).toStdString();
    // The replay's second reading keeps its thread asleep well past the 2 seconds stop() waits.
    const std::string slow = writeTrace(dir, {{0, 777}, {2400, 777}, {2500, 777}});
    LightSensor sensor(replay(slow, SensorEngine::Pace::realTime));
    sensor.startRecording(std::make_unique<SensorRecorder>(recording, ""));
    QElapsedTimer elapsed;
    elapsed.start();

    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lux() == 777; }, patience));
    sensor.stop();
    EXPECT_FALSE(sensor.isRunning());

    // The next start runs on the built-in sensor while the old thread still sleeps.
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lux() == 100; }, patience));
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 2800 - elapsed.elapsed())));
    sensor.stop();
    sensor.stopRecording();

    EXPECT_EQ(sensor.lux(), 100);
    const std::string trace = readFile(recording);
    EXPECT_EQ(trace.find("777", trace.find("777.00\n") + 1), std::string::npos) << trace;
    EXPECT_NE(trace.find(" 100.00\n"), std::string::npos) << trace;
}

// The still clock is asked once per sample the thread judges, so its count shows whether it reads.
TEST(LightSensorTest, APausedSensorReadsNothingUntilItResumesOrRecords)
{
    QTemporaryDir dir;
    FakeSysfs sysfs;
    addLightSensor(sysfs, 100);
    const auto clock = std::make_shared<StillClock>();
    LightSensor sensor(SensorEngine::Config::defaults(), clock);
    sensor.setPaused(true);
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.status() == Status::armed(); }, patience));
    QTest::qWait(350);
    EXPECT_EQ(clock->reads(), 0);
    EXPECT_EQ(sensor.lux(), 0);

    // A recorder must see every sample, so the thread reads while one is attached.
    const std::string recording = dir.filePath(QStringLiteral("recording.wbtrace")).toStdString();
    sensor.startRecording(std::make_unique<SensorRecorder>(recording, ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->reads() > 0; }, patience));
    sensor.stopRecording();
    EXPECT_NE(readFile(recording).find(" 100.00\n"), std::string::npos);
    QTest::qWait(250);   // the read under way when the recorder went
    const int paused = clock->reads();
    QTest::qWait(350);
    EXPECT_EQ(clock->reads(), paused);

    sensor.setPaused(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->reads() > paused + 2; }, patience));
    EXPECT_EQ(sensor.lux(), 100);
    EXPECT_EQ(sensor.status(), Status::armed());
    sensor.stop();
}

TEST(LightSensorTest, PausingUnderTheHandReleasesIt)
{
    QTemporaryDir dir;
    LightSensor sensor(replay(writeTrace(dir, heldCover()), SensorEngine::Pace::realTime), std::make_shared<StillClock>());
    Callbacks callbacks(sensor);
    sensor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lastEvent() == Event::cover; }, patience));

    sensor.setPaused(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.lastEvent() == Event::uncover; }, patience));
    EXPECT_EQ(sensor.status(), Status::armed());
    // Resumed under the same hand, the sensor learns the dark as the room: no cover without a lift.
    sensor.setPaused(false);
    QTest::qWait(300);
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
    EXPECT_FALSE(sensor.isPaused());
    sensor.stop();
    EXPECT_EQ(callbacks.log, events({"cover", "uncover"}));
}
