#pragma once

// The root of the capture window: the heading, what the current stage shows (a card, the live
// picture or the review) and "Cancel" (Escape) in every stage but the review. It only reads the
// model and calls its operations.

#include "App/Capture/HandCaptureModel.h"

#include <QSize>
#include <QWidget>


class DefaultPetImage;
class RoundedFont;
class SoftButton;
class Theme;

class HandCaptureView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pageSize{480, 470};
    static constexpr int spacing = 14;
    static inline const QString title = QStringLiteral("Show Tessiv your hand");
    static inline const QString caption = QStringLiteral("Back of your hand to the camera, fingers up and together, beside your face.");

    // pet draws the built-in pet for the review, at the first review; it outlives the view.
    HandCaptureView(HandCaptureModel& model, Theme& theme, const RoundedFont& font, DefaultPetImage& pet, QWidget* parent = nullptr);

    // What the stage shows now: a Stage card, a LiveStage or a ReviewStage.
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] SoftButton& cancelButton() const { return *m_cancel; }

private:
    void showStage();

    HandCaptureModel& m_model;
    Theme& m_theme;
    const RoundedFont& m_font;
    DefaultPetImage& m_pet;
    QWidget* m_content = nullptr;
    SoftButton* m_cancel;
};
