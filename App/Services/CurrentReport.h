#pragma once

// The support report of the running system, gathered on the main thread from the pet model, the
// account, the screens and what the computer says of itself.

#include "Kit/DeviceReport.h"
#include "Kit/Sensor/LightSensor.h"

#include <QString>

#include <optional>

class Account;
class PetModel;
class SystemValues;
namespace Platform {
class Bundle;
class Defaults;
}   // namespace Platform

struct SensorWords {
    QString sensor;
    std::optional<QString> trouble;   // why the sensor is unavailable
    friend bool operator==(const SensorWords&, const SensorWords&) = default;
};

[[nodiscard]] SensorWords sensorWords(const LightSensor::Status& status);

// What the report reads besides the model and the account; every one outlives the call.
struct ReportSources {
    const Platform::Defaults& defaults;   // the petting preferences
    const Platform::Bundle& bundle;       // the build number
    const SystemValues& system;
};

// `version` is the update service's version text. Makes the model's sensor test run when there is
// none yet. Needs a QGuiApplication for the screens.
[[nodiscard]] DeviceReport currentReport(PetModel& model, const Account& account, const QString& version,
                                         const ReportSources& sources);
