#include "App/Sound/Purr.h"

#include "App/Sound/PurrLoop.h"
#include "App/Sound/QtPurrEngines.h"
#include "App/Sound/SoundFile.h"

#include "tests/App/Sound/SinkRecorder.h"
#include "tests/WaitUntil.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int rate = SinkRecorder::rate;

// The root mean square of the recording between two times, in seconds from its start.
double rms(const std::vector<float>& recording, double from, double to)
{
    const auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
    const auto b = std::min(recording.size(), static_cast<std::size_t>(to * rate));
    if (b <= a)
        return 0;
    double sum = 0;
    for (std::size_t i = a; i < b; ++i)
        sum += recording[i] * recording[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

}   // namespace

TEST(PurrSoundTest, APurrPlaysThroughTheSoundServerAndFadesToSilenceAfterStop)
{
    const char* sink = std::getenv("TESSIV_TEST_SINK");
    if (!sink)
        GTEST_SKIP() << "needs the PulseAudio null sink of scripts/test-services (run the tests through scripts/test)";
    SinkRecorder recorder{QString::fromLatin1(sink)};
    ASSERT_TRUE(recorder.started()) << "parec (pulseaudio-utils) did not start";
    ASSERT_TRUE(waitUntil([&] { return recorder.seconds() > 0.1; }, 3000));

    QtPurrEngines engines;
    Purr purr(engines, {QStringLiteral(TESSIV_SOURCE_ROOT "/Resources/Sounds")});
    QElapsedTimer clock;
    clock.start();
    purr.start(1, QStringLiteral("purr-velour"));
    ASSERT_TRUE(purr.hasEngine());
    QTest::qWait(1200);   // the fade-in is long done after a second
    const double played = clock.nsecsElapsed() / 1e9;
    purr.stop();
    ASSERT_TRUE(waitUntil([&] { return !purr.hasEngine(); }, 2000));

    // The recording lags the playing by the server's latency, so times are taken from where the
    // sound begins in it, and it goes on until the fade has come through.
    const auto onset = [&recorder]() -> std::optional<double> {
        const std::vector<float>& r = recorder.samples();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (std::abs(r[i]) > 0.01f)
                return static_cast<double>(i) / rate;
        return std::nullopt;
    };
    const double fade = Purr::fadeOut.count() / 1000.0;
    // A loaded machine can leave the server holding sound that was written before the stop, so
    // the stop may reach the recording later than the start did; up to this much is allowed.
    const double held = 1.0;
    ASSERT_TRUE(waitUntil([&] { return onset() && recorder.seconds() > *onset() + played + held + fade + 0.4; }, 6000));
    const double stopped = *onset() + played;
    const std::vector<float>& recording = recorder.samples();
    const double end = static_cast<double>(recording.size()) / rate;

    const auto sound = SoundFile::decode(QStringLiteral(TESSIV_SOURCE_ROOT "/Resources/Sounds/purr-velour.m4a"));
    ASSERT_TRUE(sound);
    const double expected = rms(sound->samples, 0, 4) * Purr::headroom;
    const double playing = rms(recording, stopped - 0.6, stopped - 0.1);
    EXPECT_NEAR(playing, expected, expected * 0.3) << "the recording does not hold the purr";
    // The sound's end is its last audible moment: a loaded server can leave gaps of silence before it.
    std::optional<double> last;
    for (std::size_t i = recording.size(); i-- > 0 && !last;)
        if (std::abs(recording[i]) > 0.01f)
            last = static_cast<double>(i) / rate;
    ASSERT_TRUE(last) << "nothing audible was recorded";
    EXPECT_LT(*last, stopped + held + fade) << "the purr still plays " << held << " s after its stop";
    // It eases out rather than breaking off at full level, and nothing is left of it afterwards.
    EXPECT_LT(rms(recording, *last - 0.1, *last), playing / 2);
    EXPECT_LT(rms(recording, *last + 0.05, end), 0.001);
}
