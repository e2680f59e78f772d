#pragma once

// A small on/off switch: a capsule track in the accent colour while on, with a white knob that
// slides to the side it stands for. Its label is its accessible name only.

#include "App/Look/Theme.h"

#include <QAbstractButton>

class QVariantAnimation;

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize size{32, 18};
    static constexpr int knobInset = 2;
    static constexpr int slideMs = 150;

    ToggleSwitch(Theme& theme, const QString& accessibleName, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    double m_position = 0;   // 0 off, 1 on
    QVariantAnimation* m_slide;
};
