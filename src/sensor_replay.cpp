#include "src/sensor.h"

#include "src/Message.h"
#include "src/ReplaySource.h"
#include "src/SensorHandle.h"

#include <memory>

namespace {

const wb::SystemMonotonicClock systemClock;

int32_t replay_read(wb_sensor* sensor, double* t_ms, double* lux)
{
    return static_cast<wb::ReplaySource*>(sensor->impl)->read(*t_ms, *lux);
}

void replay_destroy(wb_sensor* sensor)
{
    delete static_cast<wb::ReplaySource*>(sensor->impl);
    delete sensor;
}

}   // namespace

extern "C" wb_sensor* wb_sensor_open_replay(const char* path, int32_t realtime, char* err, size_t errlen)
{
    wb_trace_reader* reader = wb_trace_open_read(path, err, errlen);
    if (!reader)
        return nullptr;
    try {
        const auto pace = realtime ? wb::ReplaySource::Pace::realTime : wb::ReplaySource::Pace::fullSpeed;
        auto source = std::make_unique<wb::ReplaySource>(reader, pace, systemClock, stderr);
        reader = nullptr;
        auto* sensor = new wb_sensor{"replay", replay_read, replay_destroy, source.get()};
        source.release();
        return sensor;
    } catch (...) {
        wb_trace_close_read(reader);
        wb::writeError(err, errlen, "out of memory");
    }
    return nullptr;
}
