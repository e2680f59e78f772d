/*
 * Carries the wb_sensor calls through the members of the handle, so one set of C functions serves
 * both the light sensor and the replay; the clock and the sleep need no handle.
 */
#include "src/sensor.h"

#include "src/SensorHandle.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

extern "C" {

int32_t wb_sensor_read(wb_sensor* sensor, double* t_ms, double* lux)
{
    return sensor->read(sensor, t_ms, lux);
}

void wb_sensor_close(wb_sensor* sensor)
{
    if (sensor)
        sensor->destroy(sensor);
}

const char* wb_sensor_kind(const wb_sensor* sensor)
{
    return sensor->kind;
}

double wb_now_ms(void)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1000000;
}

void wb_sleep_ms(double ms)
{
    // Written as !(ms > 0) so that NaN, for which ms > 0 is false, returns here too.
    if (!(ms > 0) || !std::isfinite(ms))
        return;
    // Beyond what a time_t holds the conversion would be undefined; such a sleep never ends anyway.
    constexpr double longest = static_cast<double>(std::numeric_limits<time_t>::max() / 2) * 1000;
    ms = std::min(ms, longest);
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(ms / 1000);
    // What is left after the whole seconds becomes nanoseconds: 1500.25 ms gives 1 s and 500.25 *
    // 1000000 = 500250000 ns.
    duration.tv_nsec = static_cast<long>((ms - static_cast<double>(duration.tv_sec) * 1000) * 1000000);
    nanosleep(&duration, nullptr);
}

}   // extern "C"
