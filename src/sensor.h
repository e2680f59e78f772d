#pragma once

/* Light-sample sources behind one handle: the built-in ambient light sensor and the replay of a
 * trace file. Whoever opens a source closes it exactly once. Openers return NULL on failure and
 * write an English message into err (errlen bytes, cut to fit). */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct wb_sensor wb_sensor; /* opaque */

/* 1: a sample was stored (lux negative when the sensor gave no value); 0: the source has ended;
 * -1: it failed. */
int32_t wb_sensor_read(wb_sensor *sensor, double *t_ms, double *lux);
void wb_sensor_close(wb_sensor *sensor); /* NULL is allowed */
/* "sysfs" or "replay". */
const char *wb_sensor_kind(const wb_sensor *sensor);

/* The monotonic clock in ms. */
double wb_now_ms(void);
/* Sleeps once for ms (not resumed after a signal); nothing when ms is 0,
 * negative or not finite. */
void wb_sleep_ms(double ms);

/* The first ambient light sensor under the sysfs root (/sys, or the folder named by the
 * environment variable TESSIV_SYSFS_ROOT), read every poll_ms against deadlines on the monotonic
 * clock. It never ends: a read that gives no value is a sample with lux -1. */
wb_sensor *wb_sensor_open_iokit(char *err, size_t errlen, double poll_ms);
/* A trace file ("-" for the standard input); with realtime nonzero the samples come at the pace
 * the trace records, otherwise as fast as they are read. A malformed line ends the replay with its
 * message on the standard error stream. */
wb_sensor *wb_sensor_open_replay(const char *path, int32_t realtime, char *err, size_t errlen);

#ifdef __cplusplus
}
#endif
