#pragma once

// The capture's review: the painted hand above the built-in pet on a dark panel, as it will pet
// it, with "Retake" (Escape) and "Use this hand" (Return).

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class RoundedFont;
class SoftButton;
class Theme;

class ReviewStage : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelHeight = 260;
    static constexpr double radius = 18;
    static constexpr QSizeF handBox{110, 150};   // the hand is fitted into this
    static constexpr double petHeight = 96;
    static constexpr double overlap = 26;        // of the hand over the pet
    static constexpr int spacing = 14;
    static inline const QColor panelColour = QColor::fromRgbF(0.13f, 0.10f, 0.10f);   // in both appearances

    // pet is the built-in pet's picture, or nothing when it could not be drawn.
    ReviewStage(Theme& theme, const RoundedFont& font, QImage hand, std::optional<QImage> pet, std::function<void()> retake,
                std::function<void()> use, QWidget* parent = nullptr);

    [[nodiscard]] SoftButton& retakeButton() const { return *m_retake; }
    [[nodiscard]] SoftButton& useButton() const { return *m_use; }
    // Where the pictures are drawn, in the widget's coordinates.
    [[nodiscard]] QRectF panel() const;
    [[nodiscard]] QRectF handRect() const;
    [[nodiscard]] std::optional<QRectF> petRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_hand;
    std::optional<QImage> m_pet;
    QWidget* m_panel;
    SoftButton* m_retake;
    SoftButton* m_use;
};
