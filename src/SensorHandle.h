#pragma once

// What a wb_sensor handle is: a table of two operations filled in by the opener. Readers of
// samples never look at impl.

#include "src/sensor.h"

#include <memory>

struct wb_sensor {
    const char* kind;
    int32_t (*read)(wb_sensor* sensor, double* t_ms, double* lux);
    void (*destroy)(wb_sensor* sensor);   // releases everything, the handle included
    void* impl;
};

namespace wb {

// A handle whose two operations forward to source, which the handle then owns.
template <class Source>
wb_sensor* makeSensor(const char* kind, std::unique_ptr<Source> source)
{
    const auto read = [](wb_sensor* sensor, double* t_ms, double* lux) { return static_cast<Source*>(sensor->impl)->read(*t_ms, *lux); };
    const auto destroy = [](wb_sensor* sensor) {
        delete static_cast<Source*>(sensor->impl);
        delete sensor;
    };
    auto* sensor = new wb_sensor{kind, read, destroy, source.get()};
    source.release();
    return sensor;
}

}   // namespace wb
