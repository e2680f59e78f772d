/*
 * Gives the sensor functions and the trace writer's functions fixed results without doing any
 * work: openers write a message and return NULL, and reading or writing a sample gives -1. The
 * same symbols are defined by src/sensor.cpp and its neighbours, so a program links one set or the
 * other.
 */
#include "src/sensor.h"
#include "src/trace.h"

#include <cstdio>

extern "C" {
int32_t wb_sensor_read(wb_sensor*, double*, double*) { return -1; }
void wb_sensor_close(wb_sensor*) {}
const char* wb_sensor_kind(const wb_sensor*) { return ""; }
double wb_now_ms(void) { return 0; }
void wb_sleep_ms(double) {}
wb_sensor* wb_sensor_open_iokit(char* err, size_t errlen, double) { std::snprintf(err, errlen, "not built yet"); return nullptr; }
wb_sensor* wb_sensor_open_replay(const char*, int32_t, char* err, size_t errlen) { std::snprintf(err, errlen, "not built yet"); return nullptr; }
wb_trace_writer* wb_trace_open_write(const char*, const char*, char* err, size_t errlen) { std::snprintf(err, errlen, "not built yet"); return nullptr; }
int32_t wb_trace_write(wb_trace_writer*, double, double) { return -1; }
int32_t wb_trace_close_write(wb_trace_writer*) { return 0; }
}
