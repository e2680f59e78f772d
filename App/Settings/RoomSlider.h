#pragma once

// A continuous slider over a range of numbers, drawn in the windows' look: a capsule track whose
// part up to the knob is filled with the tint, and a white knob. A press puts the knob under the
// pointer at once. `moved` tells of the user's changes only; setShownValue() shows a value
// without telling.

#include "App/Look/Theme.h"

#include <QAbstractSlider>

class RoomSlider : public QAbstractSlider {
    Q_OBJECT
public:
    static constexpr int steps = 1000;   // the slider's positions between the ends
    static constexpr int height = 20;
    static constexpr double trackHeight = 4;
    static constexpr double knob = 16;

    RoomSlider(Theme& theme, double minimum, double maximum, ThemeColour tint, int width, QWidget* parent = nullptr);

    // The number the knob stands for.
    [[nodiscard]] double number() const;
    // Puts the knob at a number, clamped to the range; a number that is not finite puts it at the
    // lower end.
    void setShownValue(double number);
    // Where the knob's centre is for a number, in the slider's coordinates.
    [[nodiscard]] double knobCentre(double number) const;

Q_SIGNALS:
    void moved(double number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int position(double x) const;

    Theme& m_theme;
    double m_minimum;
    double m_maximum;
    ThemeColour m_tint;
};
