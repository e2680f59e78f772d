#pragma once

// The live picture of the capture window, from back to front: the camera's newest frame,
// mirrored so the user sees a mirror image and cropped to fill; the hand guide; the self-timer's
// number; the veil with a spinner while the photo is painted; and the shot's white flash. The box
// keeps the frames' aspect inside the space it is given, with rounded corners and a warm shadow.

#include "App/Capture/HandCaptureModel.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QSequentialAnimationGroup;
class QVariantAnimation;
class RoundedFont;
class Theme;

class CameraBox : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 18;
    static constexpr double countdownSize = 84;   // points
    static constexpr double countdownGrowth = 1.6;   // the scale a number comes from and goes to
    static constexpr int countdownMs = 300;
    static constexpr double veilOpacity = 0.45;
    static constexpr double flashOpacity = 0.9;
    static constexpr int flashRiseMs = 50, flashHoldMs = 80, flashFadeMs = 500;
    static inline const QString drawingText = QStringLiteral("Drawing your hand…");

    CameraBox(HandCaptureModel& model, Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    // The box inside the widget: the frames' aspect, as large as fits, centred.
    [[nodiscard]] QRectF box() const;
    [[nodiscard]] double flash() const { return m_flash; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void countdownChanged();
    void poseChanged();
    void stageChanged();
    void paintPreview(QPainter& painter, const QRectF& box) const;
    void paintNumber(QPainter& painter, const QRectF& box, int number, double scale, double opacity) const;
    void paintVeil(QPainter& painter, const QRectF& box) const;

    HandCaptureModel& m_model;
    Theme& m_theme;
    const RoundedFont& m_font;
    QImage m_preview;
    std::optional<int> m_number, m_leaving;     // the number shown and the one going
    QVariantAnimation* m_enter;                 // 0 to 1
    QVariantAnimation* m_leave;                 // 0 to 1
    bool m_onLeft = false;
    QVariantAnimation* m_side;                  // 0 on the right to 1 on the left
    QVariantAnimation* m_spin;                  // degrees
    double m_flash = 0;
    QSequentialAnimationGroup* m_flashing;
};
