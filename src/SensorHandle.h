#pragma once

// What a wb_sensor handle is: a table of two operations filled in by the opener. Readers of
// samples never look at impl.

#include "src/sensor.h"

struct wb_sensor {
    const char* kind;
    int32_t (*read)(wb_sensor* sensor, double* t_ms, double* lux);
    void (*destroy)(wb_sensor* sensor);   // releases everything, the handle included
    void* impl;
};
