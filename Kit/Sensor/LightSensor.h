#pragma once

// The service through which the application uses the ambient light sensor: one sensor thread
// reads a sample every 100 ms, judges it with a RoomThreshold and hands status, lux, room level and
// each cover or uncover to the main thread, where they are published and the callbacks run.

#include "Kit/Sensor/RoomThreshold.h"
#include "Kit/Sensor/SensorEngine.h"
#include "Kit/Sensor/SensorRecorder.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class Clock;

class LightSensor : public QObject {
    Q_OBJECT
    Q_PROPERTY(double lux READ lux NOTIFY luxChanged FINAL)
    Q_PROPERTY(double room READ room NOTIFY roomChanged FINAL)
public:
    using Event = SensorEngine::Event;

    struct Status {
        enum class Kind { unavailable, off, armed, covered, dark, lidClosed };
        Kind kind = Kind::off;
        QString reason;   // why the sensor could not be opened; empty for every other kind

        static Status unavailable(const QString& reason) { return {Kind::unavailable, reason}; }
        static Status off() { return {Kind::off, {}}; }
        static Status armed() { return {Kind::armed, {}}; }
        static Status covered() { return {Kind::covered, {}}; }
        static Status dark() { return {Kind::dark, {}}; }
        static Status lidClosed() { return {Kind::lidClosed, {}}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    // What the sensor thread hands to the main thread; an absent value leaves the published one.
    struct HandOver {
        Status status;
        std::optional<double> lux;
        std::optional<double> room;
        std::optional<Event> event;
        friend bool operator==(const HandOver&, const HandOver&) = default;
    };

    // The sensor thread's rules for each reading, free of threads and clocks: the judgement, and
    // the throttle that keeps an unchanged room from waking the main thread ten times a second.
    // Events are never held back.
    class Loop {
    public:
        static constexpr double minInterval = 0.1;   // seconds between plain hand-overs
        static constexpr double minShare = 0.01;     // a reading must move by more than this share...
        static constexpr double minLux = 1;          // ...and by more than this many lux

        // Forgets the room before the next reading; releases a held cover.
        HandOver relearn();
        // One reading at a monotonic time in seconds; nothing when it is to stay on the sensor
        // thread. A negative or non-finite lux (the sensor gave no value) is neither judged nor shown.
        std::optional<HandOver> read(double lux, double now);
        // The source ended: nothing may be left counting as petted.
        [[nodiscard]] HandOver end() const;

    private:
        [[nodiscard]] Status status() const;

        RoomThreshold m_threshold;
        std::optional<double> m_lastTime;   // monotonic seconds of the last reading handed over
        std::optional<double> m_lastLux;    // absent since the start or the last re-learning
    };

    // The clock's monotonic time paces the throttle; without one, the system's clock does.
    explicit LightSensor(SensorEngine::Config config, std::shared_ptr<const Clock> clock = nullptr, QObject* parent = nullptr);
    // The next start runs on this engine (a replayed trace, say) instead of the built-in sensor.
    explicit LightSensor(std::unique_ptr<SensorEngine> engine, std::shared_ptr<const Clock> clock = nullptr,
                         QObject* parent = nullptr);
    ~LightSensor() override;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] double lux() const { return m_lux; }
    [[nodiscard]] double room() const { return m_room; }
    [[nodiscard]] std::optional<Event> lastEvent() const { return m_lastEvent; }
    [[nodiscard]] const SensorEngine::Config& config() const { return m_config; }
    [[nodiscard]] bool isRunning() const { return m_thread.joinable(); }

    // Opens the built-in sensor on the sensor thread, which then reports armed, or unavailable with
    // the reason and ends (the service is then stopped); an engine given at construction is already
    // open, so the status is armed at once.
    void start();
    // Blocks for at most 2 seconds while the sensor thread ends. A cover still held is released,
    // so onUncover runs, and nothing the old thread still has queued is published.
    void stop();
    void stopForClosedLid();
    void recalibrate();
    // While paused the sensor thread sleeps without reading (it wakes for a recorder, which must
    // see every sample), and the published status stays; a held cover is released, and the room is
    // learned anew once reading resumes, since the light may have changed meanwhile. Resuming wakes
    // the thread at once. Lasts across stops and starts.
    void setPaused(bool paused);
    [[nodiscard]] bool isPaused() const { return m_paused; }
    // Every later sample goes into the recorder's trace; a recorder attached before is released.
    void startRecording(std::unique_ptr<SensorRecorder> recorder);
    void stopRecording();

    // Run on the main thread after a cover or an uncover has been published.
    std::function<void()> onCover;
    std::function<void()> onUncover;

Q_SIGNALS:
    void statusChanged();
    void luxChanged(double lux);
    void roomChanged(double room);
    void lastEventChanged();

private:
    struct Shared;
    struct Run;

    static void work(std::shared_ptr<Shared> shared, std::shared_ptr<Run> run, std::unique_ptr<SensorEngine> engine,
                     SensorEngine::Config config, std::shared_ptr<const Clock> clock);
    void receive(const HandOver& handOver, std::int64_t generation);
    void publishEvent(Event event);
    void setUnavailable(const std::string& reason);
    void endThread();

    SensorEngine::Config m_config;
    std::shared_ptr<const Clock> m_clock;
    std::unique_ptr<SensorEngine> m_pendingEngine;
    std::shared_ptr<Shared> m_shared;   // outlives the service while a thread that did not end in time runs on
    std::shared_ptr<Run> m_run;         // the current thread's own stop request and completion
    std::thread m_thread;
    std::int64_t m_generation = 0;
    bool m_paused = false;

    Status m_status;
    double m_lux = 0;
    double m_room = 0;
    std::optional<Event> m_lastEvent;
};
