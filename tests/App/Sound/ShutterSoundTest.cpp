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
    const auto loudest = [&recorder] {
        const std::vector<float>& r = recorder.samples();
        float peak = 0;
        for (const float s : r)
            peak = std::max(peak, std::abs(s));
        return peak;
    };
    ASSERT_LT(loudest(), 0.01f) << "the sink was silent before the shot";

    ShutterSound shutter;
    shutter.play();
    EXPECT_TRUE(shutter.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return loudest() > 0.05f; }, 3000)) << "the click never reached the sink";
    shutter.play();   // a second shot starts it again rather than failing
    EXPECT_TRUE(shutter.isPlaying());
}

TEST(ShutterSound, IsSilentWithoutItsFile)
{
    ShutterSound missing(QStringLiteral("/nonexistent/camera-shutter.oga"));
    missing.play();
    EXPECT_FALSE(missing.isPlaying());
    ShutterSound none(std::nullopt);
    none.play();
    EXPECT_FALSE(none.isPlaying());
}
