#pragma once

// The camera window that captures one photo of the user's hand and paints it. At most one is
// open: presenting again ends the open capture with nothing first. The application holds one of
// these for its life; each capture's controller, with its model and camera, is released on a
// later turn after its capture ended, never inside its own ending.

#include "App/Capture/HandCapture.h"
#include "App/Capture/HandCaptureModel.h"
#include "App/Settings/DefaultPetImage.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Clock;
class HandCamera;
class HandCaptureController;
class RoundedFont;
class Theme;
namespace Platform {
class CameraAccess;
}

class HandCaptureWindow : public QObject, public HandCapture {
    Q_OBJECT
public:
    using MakeCamera = std::function<std::unique_ptr<HandCamera>()>;

    // What every capture runs on; the references outlive this object.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        Platform::CameraAccess& access;
        const Clock& clock;
        MakeCamera makeCamera;          // a fresh camera for each capture
        HandCaptureModel::Paint paint;
        std::function<void()> shutter;
    };

    explicit HandCaptureWindow(Services services, QObject* parent = nullptr);
    // An open capture ends with nothing.
    ~HandCaptureWindow() override;

    void present(Done done) override;
    // The open capture, if any.
    [[nodiscard]] HandCaptureController* current() const { return m_current.get(); }

private:
    void retire(HandCaptureController* controller);

    Services m_services;
    DefaultPetImage m_pet{DefaultPetImage::pixels};   // drawn at the first review, kept for the process
    std::unique_ptr<HandCaptureController> m_current;
    std::vector<std::unique_ptr<HandCaptureController>> m_retired;   // ended, released on the next turn
};
