/*
 * Drives a capture from the camera permission through live readings to a photo, its painting and
 * the review. Each reading passes through take, which updates the advice and feeds the shutter;
 * when that fires, shoot asks for a snapshot, and photographed hands the picture to a background
 * painting whose result sets the next stage. Callbacks that can outlive the model hold it through
 * a QPointer. m_running and the stage together decide whether a reading still counts.
 */
#include "App/Capture/HandCaptureModel.h"

#include "App/Pet/InBackground.h"
#include "Kit/Clock.h"
#include "Kit/MainThread.h"
#include "Kit/Observable.h"
#include "Platform/Camera/CameraAccess.h"

#include <QPointer>

#include <cmath>
#include <exception>

namespace {

// What the painting gave: the hand, or that it threw (whatever it threw).
using Painting = std::optional<PaintedHand>;

}   // namespace

HandCaptureModel::HandCaptureModel(std::unique_ptr<HandCamera> camera, Services services, QObject* parent)
    : QObject(parent), m_camera(std::move(camera)), m_services(std::move(services))
{
    // The camera hands readings over on the main thread; the model may be gone by then.
    m_camera->setOnReading([self = QPointer(this)](const HandCamera::Reading& reading) {
        if (self)
            self->take(reading);
    });
}

HandCaptureModel::~HandCaptureModel()
{
    // The callback goes first, so no reading is handed to a model that is being destroyed.
    m_camera->setOnReading({});
    m_camera->stop();
}

void HandCaptureModel::start()
{
    using Status = Platform::CameraAccess::Status;
    switch (m_services.access.status()) {
    case Status::notDetermined:
        // Set before the request, so that the answer's stage is the later one however soon the
        // answer comes.
        setStage(Stage::of(Stage::Kind::asking));
        m_services.access.request([self = QPointer(this)](bool granted) {
            if (!self)
                return;
            if (granted)
                self->startCamera();
            else
                self->setStage(Stage::of(Stage::Kind::denied));
        });
        break;
    case Status::authorised:
        startCamera();
        break;
    case Status::denied:
    case Status::restricted:
        setStage(Stage::of(Stage::Kind::denied));
        break;
    }
}

void HandCaptureModel::startCamera()
{
    try {
        m_camera->configure();
    } catch (const std::exception&) {
        // Any set-up failure is the same to the user: no camera they can use.
        setStage(Stage::of(Stage::Kind::noCamera));
        return;
    }
    // A retake starts from nothing: a fresh shutter drops the old countdown, and without a
    // previous pose the first frame is not compared with one from before the last shot.
    m_shutter = HandShutter();
    m_previous.reset();
    setPose(std::nullopt);
    setCountdown(std::nullopt);
    setAdvice(HandGuide::Advice::noHand);
    setStage(Stage::of(Stage::Kind::live));
    // Set before the camera starts, since take drops readings that arrive while this is false.
    m_running = true;
    m_camera->start();
}

void HandCaptureModel::openPrivacySettings()
{
    m_services.access.openPrivacySettings();
}

void HandCaptureModel::finish(std::optional<PaintedHand> hand)
{
    if (m_finish)
        m_finish(std::move(hand));
}

void HandCaptureModel::take(const HandCamera::Reading& reading)
{
    if (!m_running || m_stage.kind != Stage::Kind::live)
        return;
    setAspect(reading.aspect);
    // Which side of the hand faces the camera is not judged here: the painter measures either.
    const HandGuide::Advice advice = HandGuide::advise(reading.pose, m_previous, reading.face, HandGuide::FacingCheck::off);
    // Replaced after advise has run, which needs the pose of the frame before this one.
    m_previous = reading.pose;
    setPose(reading.pose);
    setAdvice(advice);
    using Kind = HandShutter::Phase::Kind;
    // Every live reading is reported, ready or not, so the shutter also learns when the hand stops
    // being ready.
    const HandShutter::Phase phase = m_shutter.update(advice == HandGuide::Advice::ready, m_services.clock.monotonic());
    switch (phase.kind) {
    case Kind::countdown:
        setCountdown(phase.digit);
        break;
    case Kind::waiting:
    case Kind::settling:
        setCountdown(std::nullopt);
        break;
    case Kind::fire:
        setCountdown(std::nullopt);
        shoot(reading.pose);
        break;
    }
}

void HandCaptureModel::shoot(const std::optional<HandGuide::Pose>& hint)
{
    // Cleared first: readings that still arrive while the snapshot is on its way are dropped by
    // take and can't fire a second shot.
    m_running = false;
    Q_EMIT flashed();
    if (m_services.shutter)
        m_services.shutter();
    // The pose that fired the timer travels with the request, because the painter uses it as its
    // hint for this photo.
    m_camera->snapshot([self = QPointer(this), hint](std::optional<QImage> image) {
        if (self)
            self->photographed(std::move(image), hint);
    });
}

void HandCaptureModel::photographed(std::optional<QImage> image, const std::optional<HandGuide::Pose>& hint)
{
    // The camera stops whether or not a picture came; trying again or retaking starts it anew
    // through startCamera.
    m_camera->stop();
    if (!image || image->isNull()) {
        setStage(Stage::failed(noPicture));
        return;
    }
    setStage(Stage::of(Stage::Kind::processing));
    // A painting that ends after the capture moved on (cancelled, restarted) changes nothing; one
    // that ends after the model is gone does not come back at all.
    inBackground(
        *this,
        [paint = m_services.paint, photo = *image, hint]() -> Painting {
            // This runs on a pool thread and works on its own copies of paint, photo and hint, not
            // on the model. An exception becomes an empty result, which the main thread shows as
            // the noHand failure.
            try {
                return paint(photo, hint);
            } catch (...) {
                return std::nullopt;
            }
        },
        [this](Painting painted) {
            if (m_stage.kind != Stage::Kind::processing)
                return;
            setStage(painted ? Stage::review(std::move(*painted)) : Stage::failed(noHand));
        });
}

void HandCaptureModel::setStage(Stage stage)
{
    Observable::publish(this, m_stage, std::move(stage), &HandCaptureModel::stageChanged);
}

void HandCaptureModel::setAdvice(HandGuide::Advice advice)
{
    Observable::publish(this, m_advice, advice, &HandCaptureModel::adviceChanged);
}

void HandCaptureModel::setPose(std::optional<HandGuide::Pose> pose)
{
    Observable::publish(this, m_pose, std::move(pose), &HandCaptureModel::poseChanged);
}

void HandCaptureModel::setCountdown(std::optional<int> countdown)
{
    Observable::publish(this, m_countdown, countdown, &HandCaptureModel::countdownChanged);
}

void HandCaptureModel::setAspect(double aspect)
{
    // An unusable ratio keeps the last good one: a frame 0 wide gives 0 / 1 = 0 and is ignored,
    // while 1280 by 720 gives about 1.78 and is published.
    if (!std::isfinite(aspect) || aspect <= 0)
        return;
    Observable::publish(this, m_aspect, aspect, &HandCaptureModel::aspectChanged);
}
