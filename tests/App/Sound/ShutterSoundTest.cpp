/*
 * Plays the shutter click into the sound server's sink and listens to what comes out. The recorder
 * has to be running and the sink quiet before the shot, so that a peak after it can be put down to
 * the click. Without a sink that test is skipped, while the one about absent files still runs.
 */
#include "App/Sound/ShutterSound.h"

#include "App/Sound/SoundFile.h"
#include "tests/App/Sound/SinkRecorder.h"
#include "tests/WaitUntil.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TEST(ShutterSound, TheClickOfTheSoundThemePlaysOncePerShot)
{
    const char* sink = std::getenv("TESSIV_TEST_SINK");
    if (!sink)
        GTEST_SKIP() << "needs the PulseAudio null sink of scripts/test-services (run the tests through scripts/test)";
    const std::optional<QString> file = ShutterSound::standardFile();
    ASSERT_TRUE(file) << "sound-theme-freedesktop is installed by scripts/install-deps";
    const std::optional<SoundFile> click = SoundFile::decode(*file);
    ASSERT_TRUE(click);
    EXPECT_GT(click->samples.size(), 1000u);

    SinkRecorder recorder{QString::fromLatin1(sink)};
    ASSERT_TRUE(recorder.started()) << "parec (pulseaudio-utils) did not start";
    ASSERT_TRUE(waitUntil([&] { return recorder.seconds() > 0.1; }, 3000));
    // The loudest sample recorded since a point of the recording.
    const auto loudestSince = [&recorder](std::size_t from) {
        // Calling samples() also collects what has arrived since the last call, so each poll sees
        // the newest sound. With nothing recorded after `from` the peak is 0.
        const std::vector<float>& r = recorder.samples();
        float peak = 0;
        for (std::size_t i = from; i < r.size(); ++i)
            peak = std::max(peak, std::abs(r[i]));
        return peak;
    };
    // The sink is shared with the other sound tests: wait for a quiet spell before the shot.
    std::size_t quietFrom = 0;
    bool quiet = false;
    // At most 20 spells of 300 ms, about 6 seconds. A spell in which the recording did not grow
    // proves nothing, so new samples are required as well as low ones.
    for (int attempt = 0; attempt < 20 && !quiet; ++attempt) {
        quietFrom = recorder.samples().size();
        QTest::qWait(300);
        quiet = recorder.samples().size() > quietFrom && loudestSince(quietFrom) < 0.01f;
    }
    ASSERT_TRUE(quiet) << "the sink was never silent before the shot";
    const std::size_t shotFrom = recorder.samples().size();
    const auto loudest = [&] { return loudestSince(shotFrom); };

    ShutterSound shutter;
    shutter.play();
    EXPECT_TRUE(shutter.isPlaying());
    // The threshold is five times the 0.01 that counts as quiet, so leftover noise doesn't pass
    // for the click.
    EXPECT_TRUE(waitUntil([&] { return loudest() > 0.05f; }, 3000)) << "the click never reached the sink";
    shutter.play();   // a second shot starts it again rather than failing
    EXPECT_TRUE(shutter.isPlaying());
}

TEST(ShutterSound, IsSilentWithoutItsFile)
{
    ShutterSound missing(QStringLiteral("/nonexistent/camera-shutter.oga"));
    missing.play();
    EXPECT_FALSE(missing.isPlaying());
    // No file at all must behave like a path that leads nowhere: play() returns and nothing is
    // playing.
    ShutterSound none(std::nullopt);
    none.play();
    EXPECT_FALSE(none.isPlaying());
}
