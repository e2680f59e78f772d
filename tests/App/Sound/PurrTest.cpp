/*
 * Drives the purr player against engines that only count, so a test sees when one is started, kept
 * or destroyed without any audio. A request finds the sound's file in the folders, decodes it into
 * a loop and hands that to an engine; later requests for the same sound only move the target
 * volume. Stopping sets the target to 0 and drops the engine after the fade, which needs the event
 * loop to run. The tests without the fixture cover the decoder and the folder search beneath the
 * player.
 */
#include "App/Sound/Purr.h"

#include "App/Sound/PurrEngine.h"
#include "App/Sound/PurrLoop.h"
#include "App/Sound/SoundFile.h"
#include "tests/App/Sound/FakePurrEngines.h"

#include "tests/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString sounds = QStringLiteral(TESSIV_SOURCE_ROOT "/Resources/Sounds");

class PurrTest : public testing::Test {
protected:
    // Declared before purr and so destroyed after it: an engine that purr still holds writes to
    // this object's count as it goes.
    FakeEngines engines;
    Purr purr{engines, {sounds}};
};

}   // namespace

// FFmpeg's libraries come with the decoder plugin, loaded by the first decode.
TEST(SoundFileTest, MapsFFmpegOnlyOnceASoundDecodes)
{
    // Reads the process's own memory map, so the answer is about this moment. A map that can't be
    // opened counts as not mapped.
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
    };
    // Holds only while nothing in this process has decoded a sound yet, so a decoding test that
    // ran earlier would break it.
    EXPECT_FALSE(mapped());
    ASSERT_TRUE(SoundFile::decode(*Purr::url(QStringLiteral("purr-velour"), {sounds})));
    EXPECT_TRUE(mapped());
}

TEST(SoundFileTest, DecodesEveryLoopInFull)
{
    for (const char* name : {"purr-velour", "purr-cobble", "purr-marram", "purr-quince", "dog-pant"}) {
        const auto file = Purr::url(QString::fromLatin1(name), {sounds});
        ASSERT_TRUE(file) << name;
        const auto decoded = SoundFile::decode(*file);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded->rate, 44100) << name;
        EXPECT_NEAR(decoded->samples.size() / decoded->rate, 4.0, 0.05) << name;
        double energy = 0;
        for (const float s : decoded->samples)
            energy += s * s;
        // The length alone would also fit a file that decodes to silence; the root mean square
        // rules that out.
        EXPECT_GT(std::sqrt(energy / decoded->samples.size()), 0.02) << name;
    }
}

TEST(SoundFileTest, RefusesWhatIsNotSound)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("purr-fake.m4a"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends like a sound's, so the refusal has to come from the contents.
    file.write("not a sound at all");
    file.close();
    EXPECT_EQ(SoundFile::decode(fake), std::nullopt);
    EXPECT_EQ(SoundFile::decode(dir.filePath(QStringLiteral("missing.m4a"))), std::nullopt);
}

TEST(PurrUrlTest, TakesTheFirstFolderThatHasTheSound)
{
    QTemporaryDir empty;
    // The empty folder comes first and is passed over rather than ending the search.
    EXPECT_EQ(Purr::url(QStringLiteral("purr-velour"), {empty.path(), sounds}), sounds + QStringLiteral("/purr-velour.m4a"));
    EXPECT_EQ(Purr::url(QStringLiteral("purr-none"), {empty.path(), sounds}), std::nullopt);
    EXPECT_TRUE(Purr::standardFolders().contains(sounds));
    EXPECT_EQ(Purr::folders(QStringLiteral("/opt/tessiv/bin")).mid(0, 2),
              QStringList({QStringLiteral("/opt/tessiv/bin/Sounds"), QStringLiteral("/opt/tessiv/share/tessiv/Sounds")}));
}

TEST_F(PurrTest, RepeatedRequestsKeepOneEngineAndOnlyMoveTheTarget)
{
    for (int i = 0; i < 10; ++i)
        purr.start(i < 5 ? 1.0 : 0.5, QStringLiteral("purr-velour"));
    EXPECT_EQ(engines.started, 1);
    EXPECT_EQ(engines.running, 1);
    EXPECT_EQ(purr.playing(), QStringLiteral("purr-velour"));
    // The target is the requested volume times 0.7, so the last request's 0.5 gives 0.35.
    EXPECT_FLOAT_EQ(purr.target(), 0.5f * 0.7f);
}

TEST_F(PurrTest, AStartDuringTheFadeCancelsTheEndAndKeepsTheEngine)
{
    purr.start(0.8, QStringLiteral("purr-velour"));
    purr.stop();
    EXPECT_TRUE(purr.isFading());
    EXPECT_EQ(purr.target(), 0.0f);
    purr.stop();   // a second stop while fading changes nothing
    purr.start(0.8, QStringLiteral("purr-velour"));
    EXPECT_FALSE(purr.isFading());
    EXPECT_EQ(engines.started, 1);
    EXPECT_FLOAT_EQ(purr.target(), 0.8f * 0.7f);
    // Waits past the moment at which the first stop would have dropped the engine, with the event
    // loop turning so that a leftover end could run.
    QTest::qWait(static_cast<int>(Purr::fadeOut.count()) + 100);
    EXPECT_EQ(engines.running, 1);   // the cancelled end never ran
}

TEST_F(PurrTest, TheFadeEndsInSilenceAndTheLoopKeepsItsPlace)
{
    purr.start(1, QStringLiteral("purr-velour"));
    // Holding the pointer keeps this loop alive, so the comparison at the end can't match a new
    // loop that was given the same address.
    const auto loop = engines.lastLoop;
    purr.stop();
    ASSERT_TRUE(waitUntil([&] { return engines.running == 0; }, 2000));
    EXPECT_FALSE(purr.hasEngine());
    EXPECT_EQ(purr.playing(), std::nullopt);
    purr.stop();   // silent: nothing to do
    purr.start(1, QStringLiteral("purr-velour"));
    EXPECT_EQ(engines.started, 2);
    EXPECT_EQ(engines.lastLoop, loop);   // the same loop, decoded once, with its position
}

TEST_F(PurrTest, SwitchingSoundsReplacesTheEngineAtOnce)
{
    purr.start(1, QStringLiteral("purr-velour"));
    purr.stop();
    // The first engine is still fading here. Another sound does not wait for that, so started goes
    // to 2 while running stays at 1.
    purr.start(1, QStringLiteral("dog-pant"));
    EXPECT_EQ(engines.started, 2);
    EXPECT_EQ(engines.running, 1);
    EXPECT_FALSE(purr.isFading());
    EXPECT_EQ(purr.playing(), QStringLiteral("dog-pant"));
}

TEST_F(PurrTest, AVolumeOfZeroKeepsASilentEngine)
{
    purr.start(0, QStringLiteral("purr-quince"));
    EXPECT_EQ(engines.running, 1);
    EXPECT_EQ(purr.target(), 0.0f);
}

TEST_F(PurrTest, WithoutASoundOrAnEngineNothingPlaysAndTheNextRequestTriesAgain)
{
    QTemporaryDir dir;
    Purr late(engines, {dir.path()});
    // The folder is still empty, so nothing can be loaded. That failure must not be remembered,
    // since the same request has to work once the file is copied in.
    late.start(1, QStringLiteral("purr-velour"));
    EXPECT_FALSE(late.hasEngine());
    late.stop();
    ASSERT_TRUE(QFile::copy(sounds + QStringLiteral("/purr-velour.m4a"), dir.filePath(QStringLiteral("purr-velour.m4a"))));
    late.start(1, QStringLiteral("purr-velour"));
    EXPECT_TRUE(late.hasEngine());

    engines.refuse = true;
    // This time the sound exists but start() answers null, and a request without an engine must
    // not be reported as playing.
    purr.start(1, QStringLiteral("purr-cobble"));
    EXPECT_FALSE(purr.hasEngine());
    EXPECT_EQ(purr.playing(), std::nullopt);
    engines.refuse = false;
    purr.start(1, QStringLiteral("purr-cobble"));
    EXPECT_TRUE(purr.hasEngine());
}
