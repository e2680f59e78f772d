#pragma once

// Stand-ins for what a capture runs on: a camera that delivers the readings and previews a test
// hands it, camera access that answers as told, and a painter that can be held back.

#include "App/Capture/HandCamera.h"
#include "App/Capture/HandCaptureModel.h"
#include "Kit/Clock.h"
#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandProfile.h"
#include "Platform/Camera/CameraAccess.h"

#include <QColor>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <semaphore>
#include <vector>

class FakeCamera : public HandCamera {
public:
    bool fails = false;
    int configures = 0, starts = 0, stops = 0, snapshots = 0;
    std::optional<QImage> picture = QImage(64, 36, QImage::Format_ARGB32_Premultiplied);
    int* stopsSeen = nullptr;   // counts stops beyond the camera's life, for tests that outlive it

    void configure() override
    {
        ++configures;
        if (fails)
            throw SetupError();
    }
    void start() override { ++starts; }
    void stop() override
    {
        ++stops;
        if (stopsSeen)
            ++*stopsSeen;
    }
    // The picture, on a later turn, as the real camera hands it over.
    void snapshot(SnapshotDone done) override
    {
        ++snapshots;
        QTimer::singleShot(0, this, [this, done = std::move(done)] { done(picture); });
    }

    void read(const Reading& reading) const { deliver(reading); }
    void preview(const QImage& frame) { Q_EMIT previewed(frame); }
};

class FakeAccess : public Platform::CameraAccess {
public:
    Status answer = Status::authorised;
    int requests = 0, settingsOpened = 0;
    Answer pending;

    [[nodiscard]] Status status() const override { return answer; }
    void request(Answer a) override
    {
        ++requests;
        pending = std::move(a);
    }
    bool openPrivacySettings() override
    {
        ++settingsOpened;
        return true;
    }
};

// Paints a small picture, or throws as a photo without a hand does; held back while hold is set.
struct FakePainter {
    bool hold = false;
    bool fails = false;
    std::binary_semaphore released{0};
    std::atomic<int> paintings = 0;
    QImage image = painted();   // what a painting gives

    static PaintedHand hand() { return {painted(), HandProfile::standard()}; }
    static QImage painted()
    {
        QImage image(40, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xE0A080));
        return image;
    }

    HandCaptureModel::Paint paint()
    {
        return [this](const QImage&, const std::optional<HandGuide::Pose>&) {
            ++paintings;
            if (hold)
                released.acquire();
            if (fails)
                throw HandCutout::Failure();
            return PaintedHand{image, HandProfile::standard()};
        };
    }
};

// An upright, open hand with its back to the camera, fingers together, 0.45 image heights long,
// every joint confident, its wrist at (x, 0.2) in square coordinates of a frame of the aspect.
inline HandGuide::Pose readyHand(double x = 0.5, double aspect = 16.0 / 9.0)
{
    using HandGuide::Joint;
    const std::map<Joint, QPointF> points{
        {Joint::wrist, {0.5, 0.2}},      {Joint::thumbCMC, {0.42, 0.25}}, {Joint::thumbMP, {0.38, 0.3}},
        {Joint::thumbIP, {0.36, 0.35}},  {Joint::thumbTip, {0.35, 0.4}},  {Joint::indexMCP, {0.44, 0.4}},
        {Joint::indexPIP, {0.44, 0.48}}, {Joint::indexDIP, {0.44, 0.54}}, {Joint::indexTip, {0.44, 0.6}},
        {Joint::middleMCP, {0.5, 0.41}}, {Joint::middlePIP, {0.5, 0.5}},  {Joint::middleDIP, {0.5, 0.58}},
        {Joint::middleTip, {0.5, 0.65}}, {Joint::ringMCP, {0.56, 0.4}},   {Joint::ringPIP, {0.56, 0.49}},
        {Joint::ringDIP, {0.56, 0.56}},  {Joint::ringTip, {0.56, 0.62}},  {Joint::littleMCP, {0.62, 0.4}},
        {Joint::littlePIP, {0.62, 0.46}}, {Joint::littleDIP, {0.62, 0.51}}, {Joint::littleTip, {0.62, 0.55}},
    };
    HandGuide::Pose pose({}, {}, HandGuide::Chirality::right, aspect);
    for (const auto& [joint, p] : points) {
        pose.joints[joint] = QPointF(x + (p.x() - 0.5) / aspect, p.y());
        pose.confidences[joint] = 0.9F;
    }
    return pose;
}

// A reading of the pose every eighth of a second (a step the clock adds up exactly) for the
// seconds given, the clock moving with them.
inline constexpr double readingStep = 0.125;
inline void readFor(const FakeCamera& camera, ManualClock& clock, double seconds, const std::optional<HandGuide::Pose>& pose)
{
    for (double t = 0; t < seconds - 1e-9; t += readingStep) {
        camera.read({pose, std::nullopt, 16.0 / 9.0});
        clock.advance(readingStep);
    }
}
