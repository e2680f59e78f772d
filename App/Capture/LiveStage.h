#pragma once

// What the capture window shows while the camera runs and while the photo is painted: the camera
// box above one line of advice ("Nice one!" while painting), in mint once the hand is ready.

#include "App/Capture/HandCaptureModel.h"

#include <QString>
#include <QWidget>

class CameraBox;
class QVariantAnimation;
class RoundedFont;
class Theme;

class LiveStage : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int adviceHeight = 52;     // at least
    static constexpr double adviceSize = 20;    // points
    static constexpr double leastScale = 0.8;   // of adviceSize, before the text is cut short
    static constexpr int adviceFadeMs = 150;
    static inline const QString processingText = QStringLiteral("Nice one!");

    LiveStage(HandCaptureModel& model, Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] CameraBox& box() const { return *m_box; }
    // The advice line as shown now.
    [[nodiscard]] QString adviceText() const;
    [[nodiscard]] QRect adviceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HandCaptureModel& m_model;
    Theme& m_theme;
    const RoundedFont& m_font;
    CameraBox* m_box;
    QVariantAnimation* m_fade;
};
