/*
 * Opens a trace as a sensor handle by wrapping its reader in a ReplaySource; when the trace cannot
 * be opened, err already holds the reader's message.
 */
#include "src/sensor.h"

#include "src/Message.h"
#include "src/ReplaySource.h"
#include "src/SensorHandle.h"

#include <memory>

extern "C" wb_sensor* wb_sensor_open_replay(const char* path, int32_t realtime, char* err, size_t errlen)
{
    wb_trace_reader* reader = wb_trace_open_read(path, err, errlen);
    if (!reader)
        return nullptr;
    try {
        const auto pace = realtime ? wb::ReplaySource::Pace::realTime : wb::ReplaySource::Pace::fullSpeed;
        auto source = std::make_unique<wb::ReplaySource>(reader, pace, std::make_shared<const wb::SystemMonotonicClock>(), stderr);
        // The source has the reader from here on. If makeSensor throws, the catch block closes
        // NULL, which does nothing, instead of closing the reader a second time.
        reader = nullptr;
        return wb::makeSensor("replay", std::move(source));
    } catch (...) {
        wb_trace_close_read(reader);
        wb::writeError(err, errlen, "out of memory");
    }
    return nullptr;
}
