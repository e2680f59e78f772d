/*
 * Turns timed light readings into events, one sample per call, with the state kept in the caller's
 * wb_detector. After wb_detector_init, push averages samples into a baseline and then divides each
 * later reading by it. debounce turns that ratio into the covered flag, and switchEdge or gesture
 * turns the flag and the time into an event. Time passes only through samples, so a hold or a
 * waiting tap is reported by the first push at or past its limit. Nothing in push leaves the fault
 * state; a new init does.
 */
#include "src/detector.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace wb {
namespace {

    std::string wholeLux(double value)
    {
        std::array<char, 64> text{};
        const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 0);
        // A value of more than 64 digits does not fit the buffer and shows as a question mark.
        return ec == std::errc() ? std::string(text.data(), end) : std::string("?");
    }

    void setFault(wb_detector& det)
    {
        const std::string text = "ambient light too low (" + wholeLux(det.baseline) + " lux, need "
            + wholeLux(det.cfg.min_baseline_lux) + ") — a shadow cannot be distinguished from the room";
        const std::size_t n = std::min(text.size(), sizeof det.fault - 1);
        std::memcpy(det.fault, text.data(), n);
        det.fault[n] = '\0';
        det.state = WB_STATE_FAULT;
    }

    // Hysteresis and debouncing; true when this sample changed `covered`.
    bool debounce(wb_detector& det, double ratio)
    {
        // -1 means no argument for a change. With the default ratios, 0.6 lies between 0.45 and
        // 0.75 and gives -1 whether covered or not.
        int32_t argues = -1;
        if (det.covered && ratio > det.cfg.uncover_ratio)
            argues = 0;
        else if (!det.covered && ratio < det.cfg.cover_ratio)
            argues = 1;
        // One such sample discards the count: with three needed, dark, dark, 0.6, dark leaves the
        // streak at 1.
        if (argues < 0) {
            det.streak = 0;
            det.streak_target = det.covered;
            return false;
        }
        if (argues == det.streak_target) {
            ++det.streak;
        } else {
            det.streak_target = argues;
            det.streak = 1;
        }
        if (det.streak < det.cfg.debounce_samples)
            return false;
        det.covered = argues;
        det.streak = 0;
        return true;
    }

    int32_t fire(wb_detector& det, double t, wb_state state, int32_t event)
    {
        det.state = state;
        det.t_last_gesture = t;
        det.have_fired = 1;
        return event;
    }

    int32_t switchEdge(wb_detector& det, double t)
    {
        // debounce has already flipped covered, so its new value tells which edge this is.
        if (det.covered) {
            det.t_cover_start = t;
            return fire(det, t, WB_STATE_COVERED, WB_EVENT_COVER);
        }
        det.t_release = t;
        return fire(det, t, WB_STATE_IDLE, WB_EVENT_UNCOVER);
    }

    int32_t gesture(wb_detector& det, wb_state entry, double t, bool changed, bool refractory)
    {
        switch (entry) {
        case WB_STATE_IDLE:
            if (changed && det.covered) {
                // A cover confirmed 500 ms after an event, within the default 700, goes straight
                // to spent, so it cannot grow into a hold either.
                if (refractory) {
                    det.state = WB_STATE_SPENT;
                } else {
                    det.t_cover_start = t;
                    det.state = WB_STATE_COVERED;
                }
            }
            return WB_EVENT_NONE;
        case WB_STATE_COVERED:
            // Counted from the sample that confirmed the cover, not the first dark one: confirmed
            // at 10000, the default hold fires at the first sample from 11100 on.
            if (det.covered)
                return t - det.t_cover_start >= det.cfg.hold_ms ? fire(det, t, WB_STATE_SPENT, WB_EVENT_HOLD) : WB_EVENT_NONE;
            det.t_release = t;
            if (det.cfg.double_gap_ms > 0) {
                det.state = WB_STATE_TAP_PENDING;
                return WB_EVENT_NONE;
            }
            return fire(det, t, WB_STATE_IDLE, WB_EVENT_TAP);
        case WB_STATE_TAP_PENDING:
            // Tested before the gap, so a cover confirmed by the very sample that ends the gap
            // still makes a double tap.
            if (det.covered)
                return fire(det, t, WB_STATE_SPENT, WB_EVENT_DOUBLE_TAP);
            return t - det.t_release >= det.cfg.double_gap_ms ? fire(det, t, WB_STATE_IDLE, WB_EVENT_TAP) : WB_EVENT_NONE;
        case WB_STATE_SPENT:
            if (!det.covered)
                det.state = WB_STATE_IDLE;
            return WB_EVENT_NONE;
        default:
            return WB_EVENT_NONE;
        }
    }

    int32_t push(wb_detector& det, double t, double lux)
    {
        // A sensor without a value gives a negative reading; a non-finite number would poison the
        // mean and the baseline for good.
        if (!(lux >= 0) || !std::isfinite(lux) || !std::isfinite(t) || det.state == WB_STATE_FAULT)
            return WB_EVENT_NONE;
        det.t_last = t;
        det.last_lux = lux;
        if (det.state == WB_STATE_CALIBRATING) {
            if (det.calib_n == 0)
                det.t_first = t;
            det.calib_sum += lux;
            det.calib_n += 1;
            if (t - det.t_first < det.cfg.calibration_ms)
                return WB_EVENT_NONE;
            det.baseline = det.calib_sum / static_cast<double>(det.calib_n);
            if (det.baseline < det.cfg.min_baseline_lux)
                setFault(det);
            else
                det.state = WB_STATE_IDLE;
            return WB_EVENT_NONE;
        }
        const wb_state entry = det.state;
        const double ratio = lux / det.baseline;
        det.last_ratio = ratio;
        const bool changed = debounce(det, ratio);
        // A partial shadow must not drag the baseline down: at baseline 200, a reading of 100 lux
        // leaves it alone, while 300 lux moves it to 200.5 with the default weight.
        if (entry == WB_STATE_IDLE && !det.covered && ratio > det.cfg.uncover_ratio)
            det.baseline = det.baseline * (1 - det.cfg.baseline_alpha) + lux * det.cfg.baseline_alpha;
        // t_last_gesture starts at 0, which have_fired keeps from counting as an event on a clock
        // that starts near 0.
        const bool refractory = det.have_fired == 1 && t - det.t_last_gesture < det.cfg.refractory_ms;
        if (det.cfg.switch_mode != 0)
            return changed ? switchEdge(det, t) : WB_EVENT_NONE;
        return gesture(det, entry, t, changed, refractory);
    }

}   // namespace
}   // namespace wb

extern "C" {

void wb_detector_config_defaults(wb_detector_config* cfg)
{
    *cfg = wb_detector_config{2000, 25, 0.45, 0.75, 3, 1100, 600, 700, 0.005, 0};
}

void wb_detector_init(wb_detector* det, const wb_detector_config* cfg)
{
    *det = wb_detector{};
    // cfg must not point to det's own cfg, which the line above has just zeroed.
    det->cfg = *cfg;
    det->state = WB_STATE_CALIBRATING;
}

int32_t wb_detector_push(wb_detector* det, double t_ms, double lux)
{
    return wb::push(*det, t_ms, lux);
}

double wb_detector_baseline(const wb_detector* det) { return det->baseline; }
double wb_detector_ratio(const wb_detector* det) { return det->last_ratio; }
wb_state wb_detector_state(const wb_detector* det) { return det->state; }
const char* wb_detector_fault(const wb_detector* det) { return det->fault; }

}   // extern "C"
