/*
 * Checks trace replay at two levels: a source paced by a fake clock, and the C sensor functions on
 * files of their own. The fixture writes a trace, opens a reader on it and hands that to a source
 * sharing the test's clock, so waits can be compared as exact numbers while no real time passes. A
 * read gives 1 for a sample, 0 at the end and -1 on a malformed line. The last test sleeps on the
 * real clock instead.
 */
#include "src/ReplaySource.h"
#include "src/sensor.h"

#include "tests/src/FakeMonotonicClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Replay : public testing::Test {
protected:
    // A source on a trace with the given text, paced by clock.
    std::unique_ptr<wb::ReplaySource> open(const std::string& text, wb::ReplaySource::Pace pace)
    {
        const std::string path = m_folder.filePath("t.wbtrace").toStdString();
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before the reader opens it.
        std::ofstream(path) << text;
        std::array<char, 256> err{};
        wb_trace_reader* reader = wb_trace_open_read(path.c_str(), err.data(), err.size());
        EXPECT_NE(reader, nullptr) << err.data();
        return std::make_unique<wb::ReplaySource>(reader, pace, clock, stderr);
    }

    const std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(1000);

private:
    QTemporaryDir m_folder;
};

}   // namespace

TEST_F(Replay, RealTimeKeepsTheRecordedPaceAndTheTracesOwnTimes)
{
    auto source = open("# wickbeam trace v1\n5000 300\n5250 290\n5350 280\n5400 270\n", wb::ReplaySource::Pace::realTime);
    double t = 0;
    double lux = 0;
    ASSERT_EQ(source->read(t, lux), 1);
    EXPECT_EQ(t, 5000);
    EXPECT_TRUE(clock->waits().empty());   // the first sample comes at once
    ASSERT_EQ(source->read(t, lux), 1);
    EXPECT_EQ(t, 5250);
    EXPECT_EQ(lux, 290);
    clock->advance(70);                    // the caller is slow: 30 ms left to wait
    ASSERT_EQ(source->read(t, lux), 1);
    clock->advance(500);                   // so slow that the next sample is late
    ASSERT_EQ(source->read(t, lux), 1);
    // The clock starts at 1000, so the sample at 5250 is due at 1250. The one at 5350 is due at
    // 1350 with the clock at 1320, and the one at 5400 at 1400 with the clock already at 1850.
    EXPECT_EQ(clock->waits(), (std::vector<double>{250, 30}));
    EXPECT_EQ(source->read(t, lux), 0);
}

TEST_F(Replay, FullSpeedNeverWaits)
{
    auto source = open("0 1\n100000 2\n200000 3\n", wb::ReplaySource::Pace::fullSpeed);
    double t = 0;
    double lux = 0;
    while (source->read(t, lux) == 1) {
    }
    EXPECT_EQ(t, 200000);
    EXPECT_TRUE(clock->waits().empty());
}

TEST_F(Replay, ADamagedTraceNeverStallsTheReplay)
{
    auto source = open("0 1\nnan 2\ninf 3\n1e300 4\n3600001 5\n100 6\n", wb::ReplaySource::Pace::realTime);
    double t = 0;
    double lux = 0;
    int samples = 0;
    while (source->read(t, lux) == 1)
        ++samples;
    EXPECT_EQ(samples, 6);
    // The last sample waits 100 ms, its distance from the first at 0, so the four odd times
    // between them neither wait nor become the point that later waits are measured from.
    EXPECT_EQ(clock->waits(), std::vector<double>{100});
}

TEST(ReplaySourceTest, OpensTraceFilesThroughTheCInterface)
{
    QTemporaryDir folder;
    const std::string empty = folder.filePath("empty.wbtrace").toStdString();
    std::ofstream(empty) << "# wickbeam trace v1\n";
    std::array<char, 256> err{};
    wb_sensor* sensor = wb_sensor_open_replay(empty.c_str(), 1, err.data(), err.size());
    ASSERT_NE(sensor, nullptr) << err.data();
    EXPECT_STREQ(wb_sensor_kind(sensor), "replay");
    double t = 0;
    double lux = 0;
    EXPECT_EQ(wb_sensor_read(sensor, &t, &lux), 0);
    wb_sensor_close(sensor);
    wb_sensor_close(nullptr);

    const std::string missing = folder.filePath("missing.wbtrace").toStdString();
    EXPECT_EQ(wb_sensor_open_replay(missing.c_str(), 0, err.data(), err.size()), nullptr);
    EXPECT_EQ(std::string(err.data()), "cannot read " + missing + ": No such file or directory");
}

TEST(ReplaySourceTest, AMalformedLineEndsTheReplayWithItsMessageOnStandardError)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("bad.wbtrace").toStdString();
    std::ofstream(path) << "0 1\nlux\n2 3\n";
    std::array<char, 256> err{};
    wb_sensor* sensor = wb_sensor_open_replay(path.c_str(), 0, err.data(), err.size());
    ASSERT_NE(sensor, nullptr);
    double t = 0;
    double lux = 0;
    EXPECT_EQ(wb_sensor_read(sensor, &t, &lux), 1);
    // Capturing starts after the good read, so the text compared below comes from the failing read
    // alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(wb_sensor_read(sensor, &t, &lux), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wickbeam: trace: line 2: expected a timestamp\n");
    wb_sensor_close(sensor);
}

TEST(SleepTest, NothingToWaitForReturnsAtOnce)
{
    const double start = wb_now_ms();
    // NaN fails every ordered comparison, so a guard such as ms <= 0 would let it through, and
    // positive infinity passes for a real wait unless it is caught too.
    for (const double ms : {0.0, -5.0, -1e300, std::nan(""), double(INFINITY), -double(INFINITY)})
        wb_sleep_ms(ms);
    const double middle = wb_now_ms();
    wb_sleep_ms(20);
    const double end = wb_now_ms();
    EXPECT_LT(middle - start, 15);
    EXPECT_GE(end - middle, 20);
}
