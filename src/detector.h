#pragma once

/* The low-level cover detector: calibrates a room level from the first samples, refuses rooms too
 * dark to tell a shadow from the room, follows each reading's ratio to that level with hysteresis
 * and debouncing, lets the level drift with the room, and reports cover and uncover edges (switch
 * mode) or tap, double-tap and hold gestures. Times are ms on the caller's clock. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct wb_detector_config {
    double calibration_ms;
    double min_baseline_lux;  /* a calibrated room level below this is a fault */
    double cover_ratio;       /* while uncovered, a ratio below this argues for a cover */
    double uncover_ratio;     /* while covered, a ratio above this argues for an uncover */
    int32_t debounce_samples; /* consecutive arguing samples needed for a change */
    double hold_ms;           /* gesture mode: a cover this long is a hold */
    double double_gap_ms;     /* gesture mode: 0 or less reports taps at once */
    double refractory_ms;     /* gesture mode: covers this soon after an event are swallowed */
    double baseline_alpha;    /* weight of a new reading in the baseline drift */
    int32_t switch_mode;      /* nonzero: cover and uncover edges instead of gestures */
} wb_detector_config;

typedef uint32_t wb_state;
#define WB_STATE_CALIBRATING 0u
#define WB_STATE_IDLE 1u
#define WB_STATE_COVERED 2u
#define WB_STATE_TAP_PENDING 3u
#define WB_STATE_SPENT 4u /* a gesture fired or was swallowed; waiting for the hand to leave */
#define WB_STATE_FAULT 5u

/* The result of a push. */
#define WB_EVENT_NONE 0
#define WB_EVENT_TAP 1
#define WB_EVENT_DOUBLE_TAP 2
#define WB_EVENT_HOLD 3
#define WB_EVENT_COVER 4
#define WB_EVENT_UNCOVER 5

#define WB_FAULT_LEN 160

/* Caller-owned; set up with wb_detector_init. */
typedef struct wb_detector {
    wb_detector_config cfg;
    wb_state state;
    double baseline;   /* lux, 0 until calibrated */
    double last_lux;
    double last_ratio; /* 0 until calibrated */
    double calib_sum;
    int64_t calib_n;
    double t_first;
    double t_last;
    int32_t covered;
    int32_t streak;
    int32_t streak_target;
    double t_cover_start;
    double t_release;
    double t_last_gesture;
    int32_t have_fired;
    char fault[WB_FAULT_LEN]; /* empty unless the state is fault */
} wb_detector;

void wb_detector_config_defaults(wb_detector_config *cfg);
/* Zeroes every field, copies cfg; the state becomes calibrating. */
void wb_detector_init(wb_detector *det, const wb_detector_config *cfg);
/* Judges one sample and returns a WB_EVENT_ code. A negative or non-finite reading, or a
 * non-finite time, counts as no reading and changes nothing. */
int32_t wb_detector_push(wb_detector *det, double t_ms, double lux);
double wb_detector_baseline(const wb_detector *det);
double wb_detector_ratio(const wb_detector *det);
wb_state wb_detector_state(const wb_detector *det);
const char *wb_detector_fault(const wb_detector *det);

#ifdef __cplusplus
}
#endif
