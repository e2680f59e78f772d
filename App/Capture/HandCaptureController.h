#pragma once

// One open capture window: its model, the window around the capture view, and the completion
// that is called exactly once, with the chosen hand or with nothing. "Use this hand" and "Cancel"
// end it through the model; the close button and a newer capture end it by closing the window.

#include "App/Capture/HandCapture.h"
#include "App/Capture/HandCaptureModel.h"
#include "App/Panel/NotchGeometry.h"
#include "App/Windows/OwnedWindow.h"
#include "App/Windows/RoomWindow.h"

#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

class DefaultPetImage;
class RoundedFont;
class Theme;

class HandCaptureController : public QObject {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Your hand");
    static constexpr double topGap = 10;   // points between the top of the screen's usable area and the window

    // Builds the window around the model's view; nothing shows until present().
    HandCaptureController(std::unique_ptr<HandCaptureModel> model, Theme& theme, const RoundedFont& font, DefaultPetImage& pet,
                          QObject* parent = nullptr);
    ~HandCaptureController() override;

    // Called once, when the capture ends; cleared before it is called.
    void setDone(HandCapture::Done done) { m_done = std::move(done); }

    [[nodiscard]] HandCaptureModel& model() const { return *m_model; }
    [[nodiscard]] RoomWindow* window() const { return m_window.get(); }

    // Places the window, brings it forward and starts the model.
    void present();
    // Closes the window, which ends the capture with nothing.
    void close();

    // The window's frame on a screen (rules' points, y upwards): centred across its usable area,
    // its top edge topGap below that area's top.
    [[nodiscard]] static QRectF frame(const NotchGeometry::Screen& screen, QSizeF size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(std::optional<PaintedHand> hand);
    void windowWillClose();
    void position();

    std::unique_ptr<HandCaptureModel> m_model;
    OwnedWindow<RoomWindow> m_window;
    HandCapture::Done m_done;
};
