#pragma once

// The state machine behind the hand-capture window: it asks for the camera, turns every analysed
// frame into one line of advice and a self-timer, takes one photo when the timer fires, has it
// measured and painted in the background and offers the painted hand for review. The user ends
// the capture with the hand or with nothing, through finish. Confined to the main thread.

#include "App/Capture/HandCamera.h"
#include "Kit/Hand/HandGuide.h"
#include "Kit/Hand/HandShutter.h"
#include "Kit/Hand/PaintedHand.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
namespace Platform {
class CameraAccess;
}

class HandCaptureModel : public QObject {
    Q_OBJECT
public:
    struct Stage {
        enum class Kind { review, failed, asking, denied, noCamera, live, processing };
        Kind kind = Kind::asking;
        std::optional<PaintedHand> hand;   // for a review
        QString message;                   // for a failure

        static Stage of(Kind kind) { return {kind, std::nullopt, {}}; }
        static Stage review(PaintedHand hand) { return {Kind::review, std::move(hand), {}}; }
        static Stage failed(QString message) { return {Kind::failed, std::nullopt, std::move(message)}; }
        friend bool operator==(const Stage&, const Stage&) = default;
    };

    static inline const QString noPicture = QStringLiteral("The camera didn't give us a picture. Try again?");
    static inline const QString noHand = QStringLiteral("Couldn't find your hand in the photo. Try again?");

    // Measures and paints a photo, with the live picture's pose as a hint; throws when it finds no
    // hand. Runs on a pool thread, so it must be safe to call from any thread.
    using Paint = std::function<PaintedHand(const QImage& photo, const std::optional<HandGuide::Pose>& hint)>;
    using Finish = std::function<void(std::optional<PaintedHand>)>;

    // What the model runs on; every reference outlives it.
    struct Services {
        Platform::CameraAccess& access;
        const Clock& clock;              // its monotonic seconds time the self-timer
        Paint paint;
        std::function<void()> shutter;   // plays the shutter sound
    };

    HandCaptureModel(std::unique_ptr<HandCamera> camera, Services services, QObject* parent = nullptr);
    ~HandCaptureModel() override;

    [[nodiscard]] const Stage& stage() const { return m_stage; }
    [[nodiscard]] HandGuide::Advice advice() const { return m_advice; }
    // Of the latest analysed frame, as the camera sees it (not mirrored).
    [[nodiscard]] const std::optional<HandGuide::Pose>& pose() const { return m_pose; }
    // 3, 2 or 1 while the self-timer counts down.
    [[nodiscard]] std::optional<int> countdown() const { return m_countdown; }
    // Width over height of the camera's frames.
    [[nodiscard]] double aspect() const { return m_aspect; }
    [[nodiscard]] HandCamera& camera() const { return *m_camera; }
    // Readings drive the self-timer only while running: from a camera start to the shot or the end.
    [[nodiscard]] bool isRunning() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

    void setFinish(Finish finish) { m_finish = std::move(finish); }

    // Begins the capture; called once, when the window opens.
    void start();
    // Sets the camera up and (re)starts the live stage: "Try again" and "Retake".
    void startCamera();
    void openPrivacySettings();
    // "Use this hand" with the reviewed hand, "Cancel" with nothing; ignored while finish is unset.
    void finish(std::optional<PaintedHand> hand);

Q_SIGNALS:
    void stageChanged();
    void adviceChanged();
    void poseChanged();
    void countdownChanged();
    void aspectChanged();
    // The shot was taken: the view flashes white.
    void flashed();

private:
    void take(const HandCamera::Reading& reading);
    void shoot(const std::optional<HandGuide::Pose>& hint);
    void photographed(std::optional<QImage> image, const std::optional<HandGuide::Pose>& hint);

    void setStage(Stage stage);
    void setAdvice(HandGuide::Advice advice);
    void setPose(std::optional<HandGuide::Pose> pose);
    void setCountdown(std::optional<int> countdown);
    void setAspect(double aspect);

    std::unique_ptr<HandCamera> m_camera;
    Services m_services;
    Finish m_finish;
    Stage m_stage;
    HandGuide::Advice m_advice = HandGuide::Advice::noHand;
    std::optional<HandGuide::Pose> m_pose;
    std::optional<int> m_countdown;
    double m_aspect = 16.0 / 9.0;
    HandShutter m_shutter;
    std::optional<HandGuide::Pose> m_previous;
    bool m_running = false;
};
