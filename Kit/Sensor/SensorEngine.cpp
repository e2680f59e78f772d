/*
 * Turns a wb_sensor source and a wb_detector into one owned engine. Both open functions go through
 * openSource, which throws when the library gives no source, and then adopt, which closes the
 * source again if the engine cannot be built. After that, step() pulls a reading, pushes it
 * through the detector and returns the reading together with the detector's view of it. The end of
 * the source closes it for good, while recalibrate() only resets the detector.
 */
#include "Kit/Sensor/SensorEngine.h"

#include "src/detector.h"
#include "src/sensor.h"

#include <QString>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::size_t messageLength = 256;
using Message = std::array<char, messageLength>;

// The library cuts messages to fit, possibly inside a UTF-8 sequence.
std::string messageText(const Message& message)
{
    return QString::fromUtf8(message.data()).toStdString();
}

SensorEngine::Config makeDefaults()
{
    wb_detector_config raw{};
    wb_detector_config_defaults(&raw);
    // Filled by position, so the order must match the fields of Config; the last value, 100, is
    // pollMs, which the detector does not have.
    return {raw.calibration_ms, raw.min_baseline_lux, raw.cover_ratio, raw.uncover_ratio, raw.debounce_samples,
        raw.hold_ms, raw.double_gap_ms, raw.refractory_ms, raw.baseline_alpha, 100};
}

wb_detector_config detectorConfig(const SensorEngine::Config& config)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    wb_detector_config raw{};
    raw.calibration_ms = config.calibrationMs;
    raw.min_baseline_lux = config.minBaselineLux;
    raw.cover_ratio = config.coverRatio;
    raw.uncover_ratio = config.uncoverRatio;
    // Clamped before narrowing, so that 5,000,000,000 becomes 2,147,483,647 instead of wrapping to
    // an unrelated count.
    raw.debounce_samples = static_cast<std::int32_t>(std::clamp(config.debounceSamples, lowest, highest));
    raw.hold_ms = config.holdMs;
    raw.double_gap_ms = config.doubleGapMs;
    raw.refractory_ms = config.refractoryMs;
    raw.baseline_alpha = config.baselineAlpha;
    // Edges, not gestures: nothing here acts on taps and holds.
    raw.switch_mode = 1;
    return raw;
}

// Opens with a zeroed message buffer; throws the library's message when it gives no source.
template <class Open>
wb_sensor* openSource(Open open)
{
    // Zeroed so that the text is still terminated, and simply empty, if the library fails without
    // writing a message.
    Message message{};
    wb_sensor* sensor = open(message.data(), message.size());
    if (!sensor)
        throw SensorEngine::Error::open(messageText(message));
    return sensor;
}

std::optional<SensorEngine::Event> eventFromCode(std::int32_t code)
{
    switch (code) {
    case WB_EVENT_COVER:
        return SensorEngine::Event::cover;
    case WB_EVENT_UNCOVER:
        return SensorEngine::Event::uncover;
    // Any other code, including no event at all, gives no edge; the sample itself is still
    // returned by step().
    default:
        return std::nullopt;
    }
}

}   // namespace

const SensorEngine::Config& SensorEngine::Config::defaults()
{
    static const Config config = makeDefaults();
    return config;
}

// The base class is initialised first and copies the text; only then is it moved into m_text.
SensorEngine::Error::Error(std::string text) : std::runtime_error(text), m_text(std::move(text)) {}

SensorEngine::Error SensorEngine::Error::open(std::string text)
{
    return Error(std::move(text));
}

std::unique_ptr<SensorEngine> SensorEngine::openIOKit(const Config& config)
{
    return adopt(openSource([&](char* err, std::size_t errlen) { return wb_sensor_open_iokit(err, errlen, config.pollMs); }), config);
}

std::unique_ptr<SensorEngine> SensorEngine::openReplay(const std::string& path, Pace pace, const Config& config)
{
    const std::int32_t realtime = pace == Pace::realTime ? 1 : 0;
    return adopt(openSource([&](char* err, std::size_t errlen) { return wb_sensor_open_replay(path.c_str(), realtime, err, errlen); }), config);
}

std::unique_ptr<SensorEngine> SensorEngine::adopt(wb_sensor* sensor, const Config& config)
{
    try {
        return std::unique_ptr<SensorEngine>(new SensorEngine(sensor, config));
    } catch (...) {
        // The destructor does not run for an engine whose constructor threw, so the source must be
        // closed here.
        wb_sensor_close(sensor);
        throw;
    }
}

SensorEngine::SensorEngine(wb_sensor* sensor, const Config& config)
    : m_config(config), m_kind(wb_sensor_kind(sensor)), m_sensor(sensor), m_detector(std::make_unique<wb_detector>())
{
    // The detector is only allocated so far; this first init must come before any push or state
    // query.
    recalibrate();
}

SensorEngine::~SensorEngine()
{
    wb_sensor_close(m_sensor);
}

std::optional<SensorEngine::Sample> SensorEngine::step()
{
    if (!m_sensor)
        return std::nullopt;
    double timeMs = 0;
    double lux = 0;
    // Below 1 means no sample. Clearing the pointer after closing makes later calls stop at the
    // check above and keeps the destructor from closing the same source twice.
    if (wb_sensor_read(m_sensor, &timeMs, &lux) < 1) {
        wb_sensor_close(m_sensor);
        m_sensor = nullptr;
        return std::nullopt;
    }
    // The push must come before the queries below, since they describe the detector after this
    // sample.
    const std::int32_t code = wb_detector_push(m_detector.get(), timeMs, lux);
    return Sample{timeMs, lux, wb_detector_baseline(m_detector.get()), wb_detector_ratio(m_detector.get()), state(), eventFromCode(code)};
}

SensorEngine::State SensorEngine::state() const
{
    return stateFromRaw(wb_detector_state(m_detector.get()));
}

std::optional<std::string> SensorEngine::fault() const
{
    if (state() != State::fault)
        return std::nullopt;
    return std::string(wb_detector_fault(m_detector.get()));
}

void SensorEngine::recalibrate()
{
    // Rebuilt from m_config each time, so a recalibrated detector keeps the settings the engine
    // was opened with.
    const wb_detector_config raw = detectorConfig(m_config);
    wb_detector_init(m_detector.get(), &raw);
}

SensorEngine::State SensorEngine::stateFromRaw(std::uint32_t raw)
{
    switch (raw) {
    case WB_STATE_CALIBRATING:
        return State::calibrating;
    case WB_STATE_IDLE:
        return State::idle;
    case WB_STATE_COVERED:
        return State::covered;
    case WB_STATE_TAP_PENDING:
        return State::tapPending;
    case WB_STATE_SPENT:
        return State::spent;
    default:
        return State::fault;
    }
}
