#pragma once

// What the petting guide shows for a state of the light sensor, decided without widgets: the
// title and caption, whether the shade meter and the pointer link show, and what the main button
// says and does.

#include "Kit/Sensor/LightSensor.h"

#include <QString>

struct PettingGuideContent {
    enum class Button { turnOnPointer, gotIt, done };

    QString name;                  // the pet's
    LightSensor::Status status;
    double lux = 0;
    double room = 0;
    bool petted = false;           // the pet was petted while the guide showed
    bool pointerPetting = false;

    // The hand can pet through the sensor: armed, covered or dark.
    [[nodiscard]] bool sensorUsable() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString caption() const;
    [[nodiscard]] bool showsMeter() const { return sensorUsable() && !petted; }
    [[nodiscard]] bool meterDark() const { return status.kind == LightSensor::Status::Kind::dark; }
    [[nodiscard]] bool showsLink() const { return sensorUsable() && !pointerPetting && !petted; }
    [[nodiscard]] Button button() const;
    [[nodiscard]] static QString buttonTitle(Button button);

    friend bool operator==(const PettingGuideContent&, const PettingGuideContent&) = default;
};
