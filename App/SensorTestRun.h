#pragma once

// The recorded and graded guided sensor test over the pet model's light sensor. So far it only
// holds the sensor it will record.

#include <QObject>

class LightSensor;

class SensorTestRun : public QObject {
    Q_OBJECT
public:
    // The sensor outlives the run.
    explicit SensorTestRun(LightSensor& sensor, QObject* parent = nullptr);

    [[nodiscard]] LightSensor& sensor() const { return m_sensor; }

private:
    LightSensor& m_sensor;
};
