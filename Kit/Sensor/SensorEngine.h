#pragma once

// One open light-sample source (the built-in sensor or a trace replay) with the low-level detector
// judging every sample it gives. Also the small types the sensor code shares: its settings, a
// sample, the detector's state, the cover and uncover event and the error of opening a source.
// An engine is used by one thread at a time; the built-in sensor's step() blocks until its next
// read deadline.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct wb_sensor;
struct wb_detector;

class SensorEngine {
public:
    // The detector's settings (times in ms) and the built-in sensor's read period. Fields are zero
    // unless given; the configuration in use everywhere is defaults().
    struct Config {
        double calibrationMs = 0;
        double minBaselineLux = 0;
        double coverRatio = 0;
        double uncoverRatio = 0;
        std::int64_t debounceSamples = 0;   // must fit in 32 bits
        double holdMs = 0;
        double doubleGapMs = 0;
        double refractoryMs = 0;
        double baselineAlpha = 0;
        double pollMs = 0;

        // The low-level detector's own defaults with a 100 ms read period; made once and shared.
        [[nodiscard]] static const Config& defaults();

        friend bool operator==(const Config&, const Config&) = default;
    };

    // The detector's raw states 0 to 4 in order; every other raw value is a fault.
    enum class State { calibrating, idle, covered, tapPending, spent, fault };

    enum class Event { cover, uncover };

    struct Sample {
        double timeMs = 0;                 // the source's clock
        double lux = 0;                    // negative when the source had no value
        double baseline = 0;               // the detector's, after this sample
        double ratio = 0;                  // the detector's last ratio
        State state = State::calibrating;  // after this sample
        std::optional<Event> event;        // the detector's edge at this sample

        friend bool operator==(const Sample&, const Sample&) = default;
    };

    // Its one case: a source could not be opened or a trace could not be created. The text is the
    // low-level library's message.
    class Error : public std::runtime_error {
    public:
        [[nodiscard]] static Error open(std::string text);
        [[nodiscard]] const std::string& text() const { return m_text; }
        friend bool operator==(const Error& a, const Error& b) { return a.m_text == b.m_text; }

    private:
        explicit Error(std::string text);
        std::string m_text;
    };

    // How fast a replay delivers its samples.
    enum class Pace { fullSpeed, realTime };

    // Throw Error::open with the library's message when the source cannot be opened.
    [[nodiscard]] static std::unique_ptr<SensorEngine> openIOKit(const Config& config);
    [[nodiscard]] static std::unique_ptr<SensorEngine> openReplay(const std::string& path, Pace pace, const Config& config);

    SensorEngine(const SensorEngine&) = delete;
    SensorEngine& operator=(const SensorEngine&) = delete;
    ~SensorEngine();   // closes the source if it is still open

    // Reads and judges one sample; nothing once the source has ended or failed (it is then closed,
    // and every later call gives nothing too).
    [[nodiscard]] std::optional<Sample> step();
    [[nodiscard]] State state() const;
    // The detector's fault text while its state is fault.
    [[nodiscard]] std::optional<std::string> fault() const;
    // Starts the calibration over; the source stays open.
    void recalibrate();
    [[nodiscard]] bool isOpen() const { return m_sensor != nullptr; }
    // "sysfs" for the built-in sensor, "replay" for a trace.
    [[nodiscard]] const std::string& kind() const { return m_kind; }
    [[nodiscard]] const Config& config() const { return m_config; }

    [[nodiscard]] static State stateFromRaw(std::uint32_t raw);

private:
    SensorEngine(wb_sensor* sensor, const Config& config);
    // An engine on an open source, which is closed again when no engine can be made.
    [[nodiscard]] static std::unique_ptr<SensorEngine> adopt(wb_sensor* sensor, const Config& config);

    Config m_config;
    std::string m_kind;
    wb_sensor* m_sensor = nullptr;
    std::unique_ptr<wb_detector> m_detector;
};
