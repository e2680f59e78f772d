#pragma once

// How much of the room's light the hand blocks from the light sensor, as a bar with a mark at 80 %,
// where petting starts. It shows the three numbers its caller gives and changes nothing.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

class QVariantAnimation;

class ShadeMeter : public QWidget {
    Q_OBJECT
public:
    struct Reading {
        double lux = 0;     // the latest reading
        double room = 0;    // the learned room level; 0 or less while not learned
        bool dark = false;  // the sensor's dark state, which counts as petting

        // 0 to 1: full when dark, empty before the room is known or when brighter than the room.
        [[nodiscard]] double blockedShare() const;
        [[nodiscard]] QString helpText() const;
        [[nodiscard]] QString accessibleValue() const;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    static constexpr int maxWidth = 260;
    static constexpr int meterHeight = 22;
    static constexpr double trackHeight = 8;
    static constexpr double leastFill = 8;     // an empty meter still shows a round dot
    static constexpr QSizeF markSize{2, 14};
    static constexpr double markShare = 0.8;   // a room light cut to 20 % is 80 % blocked
    static constexpr int pettingPercent = 20;
    static constexpr double centreLift = 7;    // the bar's centre line above the bottom edge
    static constexpr double pawSize = 9;
    static constexpr int fillAnimationMs = 180;

    ShadeMeter(Theme& theme, Reading reading, QWidget* parent = nullptr);

    [[nodiscard]] const Reading& reading() const { return m_reading; }
    // A change of the blocked share eases the fill to its new width while the meter is on screen.
    void setReading(const Reading& reading);

    [[nodiscard]] static double fillWidth(double width, double share);
    [[nodiscard]] QSize sizeHint() const override { return {maxWidth, meterHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    Theme& m_theme;
    Reading m_reading;
    double m_shownShare;
    QVariantAnimation* m_animation;
};
