#pragma once

// The recorded and graded guided sensor test over the pet model's light sensor: while a test runs,
// every sample the sensor reads goes into a temporary trace; after the test's length the trace is
// graded, and the user may save a copy. Main thread only.

#include "Kit/Sensor/SensorTest.h"   // first: moc cannot read <compare>, which Date.h includes, before other headers
#include "Kit/Date.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

class Clock;
class Dialogs;
class LightSensor;
class QTimer;

class SensorTestRun : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { running, done, failed, idle };
        Kind kind = Kind::idle;
        Date since;                                // running: when recording began; the test counts down from here
        std::optional<SensorTest::Result> result;  // done
        QString message;                           // failed: shown to the user

        static Phase running(Date since) { return {Kind::running, since, {}, {}}; }
        static Phase done(SensorTest::Result result) { return {Kind::done, {}, std::move(result), {}}; }
        static Phase failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
        static Phase idle() { return {}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    static constexpr std::chrono::milliseconds length{static_cast<long>(SensorTest::seconds * 1000)};

    // What the run works with; every reference outlives it.
    struct Services {
        const Clock& clock;
        Dialogs& dialogs;                        // the save panel and the file manager
        QString model;                           // the computer's product name, for the note and the file name
        QString system;                          // the operating system's pretty name, for the note
        std::filesystem::path temporaryFolder;   // where recordings are made
        std::chrono::milliseconds length = SensorTestRun::length;
    };

    // The sensor outlives the run.
    SensorTestRun(LightSensor& sensor, Services services, QObject* parent = nullptr);
    ~SensorTestRun() override;

    [[nodiscard]] LightSensor& sensor() const { return m_sensor; }
    [[nodiscard]] const Phase& phase() const { return m_phase; }
    // The summary of the last test graded in this process.
    [[nodiscard]] const std::optional<QString>& lastSummary() const { return m_lastSummary; }
    // The temporary trace of the running or last test.
    [[nodiscard]] const std::optional<std::filesystem::path>& recording() const { return m_recording; }
    [[nodiscard]] const QTimer* timer() const { return m_timer; }

    // Records a new test when the sensor is watching (armed, covered or dark) and no test runs;
    // otherwise nothing changes.
    void start();
    // Leaves any phase for idle, stopping a running test and deleting its recording.
    void cancel();
    // Deletes the last recording and returns to idle.
    void reset();
    // Asks where to save a copy of the last recording and puts it there.
    void save();

    [[nodiscard]] QString suggestedName() const;
    [[nodiscard]] QString note() const;

Q_SIGNALS:
    void phaseChanged();

private:
    void finish();
    void discardRecording();
    void setPhase(Phase phase);

    LightSensor& m_sensor;
    Services m_services;
    Phase m_phase;
    std::optional<QString> m_lastSummary;
    std::optional<std::filesystem::path> m_recording;
    QTimer* m_timer = nullptr;
};
