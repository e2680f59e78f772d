/*
 * Runs the real HandCamera on a video file: configure, start, readings and previews, a snapshot
 * that ends the reading, then stop, which drops the stored frame. Results arrive while the waiting
 * macros turn the event loop, so each check follows a wait. The playing test is skipped when no
 * clip can be made.
 */
#include "App/Capture/HandCamera.h"

#include "tests/App/Capture/PalmClip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(HandCamera, WithoutAVideoFileOrCameraConfigureFails)
{
    HandCamera missing(QStringLiteral("/nonexistent/clip.ogv"), nullptr);
    EXPECT_THROW(missing.configure(), HandCamera::SetupError);
    EXPECT_THROW(missing.configure(), HandCamera::SetupError) << "a failure leaves it unconfigured";
    // The outer optional says whether the callback came, the inner one whether it brought a
    // picture.
    std::optional<std::optional<QImage>> shot;
    missing.snapshot([&](std::optional<QImage> image) { shot = std::move(image); });
    QTRY_VERIFY_WITH_TIMEOUT(shot.has_value(), 1000);
    EXPECT_FALSE(*shot);
}

TEST(HandCamera, PlaysAVideoFileInPlaceOfACamera)
{
    QTemporaryDir dir;
    const QString clip = PalmClip::make(dir);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg with Theora is missing: no clip to play";
    HandCamera camera(clip, nullptr);
    ASSERT_NO_THROW(camera.configure());
    ASSERT_NO_THROW(camera.configure()) << "a second configure changes nothing";

    std::vector<HandCamera::Reading> readings;
    camera.setOnReading([&](const HandCamera::Reading& reading) { readings.push_back(reading); });
    QSignalSpy previews(&camera, &HandCamera::previewed);
    QElapsedTimer clock;
    // Started before the camera, so the time measured is never shorter than the playing time and
    // the limit on reads holds.
    clock.start();
    camera.start();
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(readings.begin(), readings.end(), [](const auto& r) { return r.pose.has_value(); }),
                             20000);
    // Plays on past the first pose, to gather enough readings for the rate check.
    QTest::qWait(1500);
    const double seconds = double(clock.elapsed()) / 1000;
    // The extra one is the read at the very start: 3 seconds allow 30 + 1 readings.
    EXPECT_LE(double(readings.size()), seconds / 0.1 + 1) << "at most one read per tenth of a second";
    // A loaded machine reads slower than frames come, so that then every frame kept is also read.
    EXPECT_GE(previews.count(), int(readings.size())) << "every frame read is previewed too";
    const QImage preview = previews.last().at(0).value<QImage>();
    // Half the clip's 1920 by 1080 each way; only the snapshot has the full size.
    EXPECT_EQ(preview.size(), QSize(960, 540));
    // Searched from the end for the newest pose, since the last readings may have none.
    const auto posed = std::find_if(readings.rbegin(), readings.rend(), [](const auto& r) { return r.pose.has_value(); });
    EXPECT_NEAR(posed->aspect, 1920.0 / 1080, 1e-9);
    // The photo's palm lies with its wrist beyond the left edge and the fingers pointing right.
    const auto knuckle = posed->pose->point(HandGuide::Joint::middleMCP), tip = posed->pose->point(HandGuide::Joint::middleTip);
    ASSERT_TRUE(knuckle && tip);
    // Coordinates run from 0 to 1 across the frame, so the tip must be at least a tenth of its
    // width right of the knuckle.
    EXPECT_LT(knuckle->x(), tip->x() - 0.1);
    EXPECT_GT(tip->x(), 0.6);
    EXPECT_LT(tip->x(), 0.9);
    EXPECT_NEAR(tip->y(), 0.5, 0.2);

    std::optional<std::optional<QImage>> shot;
    camera.snapshot([&](std::optional<QImage> image) { shot = std::move(image); });
    QTRY_VERIFY_WITH_TIMEOUT(shot.has_value(), 5000);
    ASSERT_TRUE(*shot);
    EXPECT_EQ((*shot)->size(), QSize(1920, 1080));
    EXPECT_EQ(qAlpha((*shot)->pixel(960, 540)), 255);
    QDir().mkpath(QStringLiteral(TESSIV_RENDERS));
    (*shot)->save(QStringLiteral(TESSIV_RENDERS "/camera-snapshot.png"));

    const std::size_t before = readings.size();
    // Long enough for about four more reads, had the snapshot left reading on.
    QTest::qWait(400);
    EXPECT_EQ(readings.size(), before) << "no reading after the snapshot";
    camera.stop();
    // Emptied first, or the wait below would end at once on the earlier answer.
    shot.reset();
    camera.snapshot([&](std::optional<QImage> image) { shot = std::move(image); });
    QTRY_VERIFY_WITH_TIMEOUT(shot.has_value(), 5000);
    EXPECT_FALSE(*shot) << "a snapshot after stop yields nothing";
}

}   // namespace
