/*
 * Runs SensorEngine on trace files and on a fake sysfs tree, and checks what each step returns.
 * Traces replay at full speed, so calibration, covers and faults depend on the times written in
 * the trace and not on real waiting. A step returns one sample until the trace ends, then nothing.
 * Opening failures are checked by their exact message, which callers can show as it is.
 */
#include "Kit/Sensor/SensorEngine.h"

#include "tests/FakeSysfs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using State = SensorEngine::State;
using Event = SensorEngine::Event;

// Keeps the trace folder alive for as long as the test runs; QTemporaryDir deletes it with the
// fixture. A second replay in the same test overwrites the first trace.
class Engine : public testing::Test {
protected:
    std::unique_ptr<SensorEngine> replay(const std::string& text)
    {
        const std::string path = m_folder.filePath("t.wbtrace").toStdString();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the replay opens it.
        std::ofstream(path) << text;
        return SensorEngine::openReplay(path, SensorEngine::Pace::fullSpeed, SensorEngine::Config::defaults());
    }

    [[nodiscard]] std::string path(const char* name) const { return m_folder.filePath(name).toStdString(); }

private:
    QTemporaryDir m_folder;
};

// Samples every 100 ms from 0 to lastMs at lux.
std::string steady(double lux, int lastMs, int fromMs = 0)
{
    std::string text;
    // Both ends are included: from 2100 to 2300 gives three samples. Traces are joined from
    // several calls, so each part has to start after the last time of the one before.
    for (int t = fromMs; t <= lastMs; t += 100)
        text += std::to_string(t) + " " + std::to_string(lux) + "\n";
    return text;
}

}   // namespace

TEST(SensorEngineTest, DefaultsAreTheDetectorsWithATenthOfASecondPoll)
{
    const SensorEngine::Config expected{2000, 25, 0.45, 0.75, 3, 1100, 600, 700, 0.005, 100};
    EXPECT_EQ(SensorEngine::Config::defaults(), expected);
    // Compares addresses: each call has to return the same object, not an equal copy.
    EXPECT_EQ(&SensorEngine::Config::defaults(), &SensorEngine::Config::defaults());
}

TEST(SensorEngineTest, RawStatesMapInOrderAndEverythingElseIsAFault)
{
    const std::vector<State> states{State::calibrating, State::idle, State::covered, State::tapPending, State::spent, State::fault, State::fault, State::fault};
    // The last value does not fit a signed 32-bit integer, so a conversion through one would turn
    // it negative.
    const std::vector<std::uint32_t> raws{0, 1, 2, 3, 4, 5, 6, 4000000000u};
    for (std::size_t i = 0; i < raws.size(); ++i)
        EXPECT_EQ(SensorEngine::stateFromRaw(raws[i]), states[i]) << raws[i];
}

TEST_F(Engine, CalibratesThenReportsEdgesUntilTheTraceEnds)
{
    // Makes 20 samples up to 1900 ms, one without a value, one at 2000 ms that completes the
    // calibration, and three at 60 lux: 25 in all. The third dark one, at 2300 ms, brings the
    // cover.
    auto engine = replay("# wickbeam trace v1\n" + steady(300, 1900) + "1950 -1\n" + steady(300, 2000, 2000) + steady(60, 2300, 2100));
    EXPECT_EQ(engine->kind(), "replay");
    EXPECT_TRUE(engine->isOpen());
    std::vector<SensorEngine::Sample> samples;
    while (auto sample = engine->step())
        samples.push_back(*sample);
    ASSERT_EQ(samples.size(), 25u);
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(samples[i].state, State::calibrating) << i;
        EXPECT_EQ(samples[i].baseline, 0) << i;
    }
    EXPECT_EQ(samples[20].lux, -1);   // read and pushed, but no part of the mean
    EXPECT_EQ(samples[21], (SensorEngine::Sample{2000, 300, 300, 0, State::idle, std::nullopt}));
    EXPECT_EQ(samples[23].event, std::nullopt);
    EXPECT_EQ(samples[24], (SensorEngine::Sample{2300, 60, 300, 0.2, State::covered, Event::cover}));

    // The engine closes by itself when the trace runs out, and stepping it again stays harmless.
    EXPECT_FALSE(engine->isOpen());
    EXPECT_EQ(engine->step(), std::nullopt);
    EXPECT_FALSE(engine->isOpen());
    EXPECT_EQ(engine->state(), State::covered);   // the detector keeps its view
}

TEST_F(Engine, ADarkRoomIsAFaultWithTheDetectorsTextUntilRecalibrated)
{
    auto engine = replay(steady(20, 2000) + steady(300, 4500, 2100));
    // Takes exactly the dark part, 0 to 2000 ms, so that recalibration starts with the first
    // sample of 300 lux.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(engine->step());
    EXPECT_EQ(engine->state(), State::fault);
    EXPECT_EQ(engine->fault(), "ambient light too low (20 lux, need 25) — a shadow cannot be distinguished from the room");

    engine->recalibrate();
    EXPECT_EQ(engine->state(), State::calibrating);
    EXPECT_EQ(engine->fault(), std::nullopt);
    std::optional<SensorEngine::Sample> last;
    while (auto sample = engine->step())
        last = sample;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->state, State::idle);   // calibrated again from 2100 to 4100 ms
    EXPECT_DOUBLE_EQ(last->baseline, 300);
}

TEST_F(Engine, OpeningFailuresThrowTheLibrarysMessage)
{
    const std::string missing = path("missing.wbtrace");
    try {
        static_cast<void>(SensorEngine::openReplay(missing, SensorEngine::Pace::realTime, SensorEngine::Config::defaults()));
        FAIL() << "opened a missing trace";
    } catch (const SensorEngine::Error& error) {
        EXPECT_EQ(error, SensorEngine::Error::open("cannot read " + missing + ": No such file or directory"));
        EXPECT_EQ(std::string(error.what()), error.text());
    }

    FakeSysfs sysfs;
    // The tree holds a device, but one with only an acceleration channel, so finding some device
    // is not enough.
    sysfs.write("bus/iio/devices/iio:device0/in_accel_x_raw", "1\n");
    sysfs.exportAsRoot();
    // The inner handler checks the text and throws again, because EXPECT_THROW sees only the type.
    EXPECT_THROW(
        {
            try {
                static_cast<void>(SensorEngine::openIOKit(SensorEngine::Config::defaults()));
            } catch (const SensorEngine::Error& error) {
                EXPECT_EQ(error.text(), "no ambient light sensor found on this machine");
                throw;
            }
        },
        SensorEngine::Error);
}

TEST(SensorEngineTest, TheBuiltInSensorStepsOnTheSysfsTree)
{
    FakeSysfs sysfs;
    // The attribute has to exist before the engine opens, since a tree without a light sensor
    // makes opening throw.
    sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", "312.45\n");
    sysfs.exportAsRoot();
    auto engine = SensorEngine::openIOKit(SensorEngine::Config::defaults());
    EXPECT_EQ(engine->kind(), "sysfs");
    const auto sample = engine->step();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->lux, 312.45);
    // One reading cannot finish the calibration, but its lux is already passed on.
    EXPECT_EQ(sample->state, State::calibrating);
    EXPECT_TRUE(engine->isOpen());
}
