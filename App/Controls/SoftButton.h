#pragma once

// The soft capsule look of the windows' buttons (SoftButtonStyle) and a button drawn with it.

#include "App/Look/Theme.h"

#include <QAbstractButton>
#include <QFont>

class QPainter;
class QVariantAnimation;
class RoundedFont;

struct SoftButtonStyle {
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 7;
    static constexpr double disabledOpacity = 0.45;
    static constexpr double pressedScale = 0.96;
    static constexpr int pressAnimationMs = 120;

    bool prominent = false;   // white on the accent; otherwise the accent on the wash

    [[nodiscard]] static QFont font(const RoundedFont& rounded);
    [[nodiscard]] QSize sizeFor(const QString& text, const QFont& font) const;
    // The label and its capsule filling rect, scaled about its centre.
    void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const Theme& theme,
               bool enabled, double scale) const;
};

class SoftButton : public QAbstractButton {
    Q_OBJECT
public:
    SoftButton(Theme& theme, const RoundedFont& font, const QString& text, SoftButtonStyle style = {}, QWidget* parent = nullptr);

    [[nodiscard]] const SoftButtonStyle& style() const { return m_style; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    SoftButtonStyle m_style;
    double m_scale = 1;
    QVariantAnimation* m_press;
};
