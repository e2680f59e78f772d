/*
 * Records short traces into a temporary folder and compares the whole text of the file, so a
 * change in header, spacing or rounding shows at once. One trace is then read back through
 * SensorEngine's replay, which ties the written form to the reader. The last test checks the error
 * thrown when the file can't be created.
 */
#include "Kit/Sensor/SensorRecorder.h"

#include "Kit/Sensor/SensorEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}   // namespace

TEST(SensorRecorderTest, TimesCountFromTheFirstSampleWritten)
{
    QTemporaryDir folder;
    const std::filesystem::path url = folder.filePath("run.wbtrace").toStdString();
    SensorRecorder recorder(url, "");
    EXPECT_EQ(recorder.url(), url);
    recorder.write(81234.5, 312.45);
    // Times are written relative to the first sample, with one decimal: 81334.7 - 81234.5 = 100.2.
    // Values get two decimals, so 311.8 becomes 311.80, and -1 is written like any other value.
    recorder.write(81334.7, 311.8);
    recorder.write(81434.7, -1);
    recorder.close();
    EXPECT_EQ(contents(url), "# wickbeam trace v1\n0.0 312.45\n100.2 311.80\n200.2 -1.00\n");

    recorder.write(90000, 5);   // after closing: nothing
    recorder.close();
    EXPECT_EQ(contents(url), "# wickbeam trace v1\n0.0 312.45\n100.2 311.80\n200.2 -1.00\n");
}

TEST(SensorRecorderTest, ARecordingReplaysAsItWasTaken)
{
    QTemporaryDir folder;
    const std::filesystem::path url = folder.filePath("run.wbtrace").toStdString();
    {
        // The line break in the note must become a space, or "second line" would stand in the
        // trace without its leading #.
        SensorRecorder recorder(url, "sensor test\nsecond line");
        recorder.write(500, 300);
        recorder.write(600, 42.126);
    }   // released without close(): the file is complete all the same
    EXPECT_EQ(contents(url), "# wickbeam trace v1\n# note: sensor test second line\n0.0 300.00\n100.0 42.13\n");
    auto engine = SensorEngine::openReplay(url, SensorEngine::Pace::fullSpeed, SensorEngine::Config::defaults());
    const auto first = engine->step();
    const auto second = engine->step();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->timeMs, 0);
    // 42.126 was rounded to two decimals on writing, so the replay gives 42.13.
    EXPECT_EQ(second->lux, 42.13);
    EXPECT_EQ(engine->step(), std::nullopt);
}

TEST(SensorRecorderTest, AFileThatCannotBeCreatedThrowsTheLibrarysMessage)
{
    QTemporaryDir folder;
    const std::filesystem::path url = folder.filePath("no/folder.wbtrace").toStdString();
    try {
        SensorRecorder recorder(url, "");
        FAIL() << "created a trace in a missing folder";
    } catch (const SensorEngine::Error& error) {
        EXPECT_EQ(error.text(), "cannot write " + url.string() + ": No such file or directory");
    }
}
