/*
 * Feeds timed light levels to a detector that tells from the shadow of a hand when the sensor is
 * covered, and checks the event and the state after each sample. `fresh` sets up a detector,
 * `calibrated` takes it through its first two seconds so that it has a baseline, and
 * `expectPushes` walks it through a table. Time comes only from the samples, so tables may jump
 * ahead but have to stay in order. Switch mode reports covering and uncovering; the other mode
 * reports taps, double taps and holds.
 */
#include "src/detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

wb_detector fresh(bool switchMode, double doubleGapMs = 600)
{
    // Starts from the defaults and changes two settings, so the thresholds and times in the tables
    // below are the default ones.
    wb_detector_config cfg{};
    wb_detector_config_defaults(&cfg);
    cfg.switch_mode = switchMode ? 1 : 0;
    cfg.double_gap_ms = doubleGapMs;
    wb_detector det{};
    wb_detector_init(&det, &cfg);
    return det;
}

// Calibrated on samples every 100 ms from 0 to 2000 ms, all at lux.
wb_detector calibrated(bool switchMode, double lux, double doubleGapMs = 600)
{
    wb_detector det = fresh(switchMode, doubleGapMs);
    for (int t = 0; t <= 2000; t += 100)
        wb_detector_push(&det, t, lux);
    return det;
}

struct Push { double t; double lux; int32_t event; wb_state state; };

// The detector carries its state from row to row, so a row means nothing without those before it,
// and the first failure may bring on later ones.
void expectPushes(wb_detector& det, const std::vector<Push>& pushes)
{
    for (const Push& p : pushes) {
        EXPECT_EQ(wb_detector_push(&det, p.t, p.lux), p.event) << "at " << p.t << " ms, " << p.lux << " lux";
        EXPECT_EQ(wb_detector_state(&det), p.state) << "at " << p.t << " ms";
    }
}

}   // namespace

TEST(DetectorTest, DefaultsAreTheDocumentedOnes)
{
    // The tables below are worked out from these values: a change here moves the samples at which
    // their events are due.
    wb_detector_config cfg{};
    wb_detector_config_defaults(&cfg);
    EXPECT_EQ(cfg.calibration_ms, 2000);
    EXPECT_EQ(cfg.min_baseline_lux, 25);
    EXPECT_EQ(cfg.cover_ratio, 0.45);
    EXPECT_EQ(cfg.uncover_ratio, 0.75);
    EXPECT_EQ(cfg.debounce_samples, 3);
    EXPECT_EQ(cfg.hold_ms, 1100);
    EXPECT_EQ(cfg.double_gap_ms, 600);
    EXPECT_EQ(cfg.refractory_ms, 700);
    EXPECT_EQ(cfg.baseline_alpha, 0.005);
    EXPECT_EQ(cfg.switch_mode, 0);
}

TEST(DetectorTest, CalibrationEndsAtTheSampleTwoSecondsAfterTheFirstAndIncludesIt)
{
    wb_detector det = fresh(true);
    // Twenty samples that count, at 0 to 1900 ms, each followed by ones that must not.
    for (int t = 0; t < 2000; t += 100) {
        wb_detector_push(&det, t, 100);
        // No value, or a number a damaged trace may hold: neither counts toward the mean.
        wb_detector_push(&det, t + 50, -1);
        wb_detector_push(&det, t + 60, notANumber);
        wb_detector_push(&det, t + 70, infinity);
        wb_detector_push(&det, notANumber, 100);
    }
    EXPECT_EQ(wb_detector_state(&det), WB_STATE_CALIBRATING);
    // There is no baseline until calibration has ended, not even a running mean.
    EXPECT_EQ(wb_detector_baseline(&det), 0);
    EXPECT_EQ(wb_detector_push(&det, 2000, 310), WB_EVENT_NONE);
    EXPECT_EQ(wb_detector_state(&det), WB_STATE_IDLE);
    // The sample at 2000 ms belongs to the mean: (2000 + 310) / 21 = 110.
    EXPECT_DOUBLE_EQ(wb_detector_baseline(&det), (20 * 100 + 310) / 21.0);
    EXPECT_STREQ(wb_detector_fault(&det), "");
}

TEST(DetectorTest, ADarkRoomIsAFaultThatIgnoresEverythingAfter)
{
    // A mean of 20 lux is below the 25 needed, so calibration ends in a fault. The 500 lux further
    // down shows that light coming back does not lift it.
    wb_detector det = calibrated(true, 20);
    EXPECT_EQ(wb_detector_state(&det), WB_STATE_FAULT);
    EXPECT_EQ(std::string(wb_detector_fault(&det)),
        "ambient light too low (20 lux, need 25) — a shadow cannot be distinguished from the room");
    expectPushes(det, {{2100, 0, WB_EVENT_NONE, WB_STATE_FAULT}, {2200, 0, WB_EVENT_NONE, WB_STATE_FAULT},
                          {2300, 0, WB_EVENT_NONE, WB_STATE_FAULT}, {2400, 500, WB_EVENT_NONE, WB_STATE_FAULT}});
    EXPECT_EQ(wb_detector_baseline(&det), 20);
    EXPECT_EQ(wb_detector_ratio(&det), 0);
}

TEST(DetectorTest, SwitchModeReportsDebouncedEdgesWithHysteresis)
{
    // At a baseline of 300 lux, covered is below 0.45 * 300 = 135 and uncovered above 0.75 * 300 =
    // 225. A change needs three samples in a row, hence the cover at 3200. The 200 lux at 3400
    // lies between the two and breaks the streak; were it merely skipped, the uncover would come
    // at 3600 and not at 3700.
    wb_detector det = calibrated(true, 300);
    expectPushes(det, {
        {3000, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {3100, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {3200, 100, WB_EVENT_COVER, WB_STATE_COVERED},
        {3300, 240, WB_EVENT_NONE, WB_STATE_COVERED},
        {3400, 200, WB_EVENT_NONE, WB_STATE_COVERED},   // between the ratios: the streak starts over
        {3500, 240, WB_EVENT_NONE, WB_STATE_COVERED},
        {3600, 240, WB_EVENT_NONE, WB_STATE_COVERED},
        {3700, 240, WB_EVENT_UNCOVER, WB_STATE_IDLE},
        {3800, -1, WB_EVENT_NONE, WB_STATE_IDLE},
    });
    // Still 240 / 300 from the sample before: the -1 did not touch the ratio.
    EXPECT_NEAR(wb_detector_ratio(&det), 0.8, 1e-12);
}

TEST(DetectorTest, TheBaselineDriftsOnlyWhileIdleAndBright)
{
    wb_detector det = calibrated(true, 300);
    wb_detector_push(&det, 2100, 330);
    // One sample moves the baseline by 0.005 of the difference: 300 + 0.005 * 30 = 300.15.
    EXPECT_DOUBLE_EQ(wb_detector_baseline(&det), 300.15);
    EXPECT_NEAR(wb_detector_ratio(&det), 1.1, 1e-12);   // the ratio against the level before the drift

    wb_detector covered = calibrated(true, 300);
    for (int t = 2100; t <= 2300; t += 100)
        wb_detector_push(&covered, t, 100);
    ASSERT_EQ(wb_detector_state(&covered), WB_STATE_COVERED);
    // 290 lux is bright, but a single sample does not end the cover, so the baseline has to stay
    // where it is.
    wb_detector_push(&covered, 2400, 290);
    EXPECT_EQ(wb_detector_baseline(&covered), 300);
}

TEST(DetectorTest, GesturesTapAfterTheGapOrDoubleTapWithinIt)
{
    // The cover counts from its third dark sample at 11000 and the release from the third bright
    // one at 11500. That is 500 ms, short of the 1100 for a hold, so a tap is pending.
    wb_detector tap = calibrated(false, 300);
    const std::vector<Push> firstTap = {
        {10800, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {10900, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {11000, 100, WB_EVENT_NONE, WB_STATE_COVERED},
        {11300, 300, WB_EVENT_NONE, WB_STATE_COVERED},
        {11400, 300, WB_EVENT_NONE, WB_STATE_COVERED},
        {11500, 300, WB_EVENT_NONE, WB_STATE_TAP_PENDING},
    };
    expectPushes(tap, firstTap);
    // The gap of 600 ms runs from the release at 11500: 500 ms have passed at 12000, and at 12100
    // it is over and the tap is reported.
    expectPushes(tap, {{12000, 300, WB_EVENT_NONE, WB_STATE_TAP_PENDING}, {12100, 300, WB_EVENT_TAP, WB_STATE_IDLE}});

    wb_detector twice = calibrated(false, 300);
    expectPushes(twice, firstTap);
    // The second cover is confirmed at 11900, 400 ms after the release and so within the gap. The
    // cover that made the double tap is then spent, and three bright samples are needed to be idle
    // again.
    expectPushes(twice, {
        {11700, 100, WB_EVENT_NONE, WB_STATE_TAP_PENDING},
        {11800, 100, WB_EVENT_NONE, WB_STATE_TAP_PENDING},
        {11900, 100, WB_EVENT_DOUBLE_TAP, WB_STATE_SPENT},
        {12500, 100, WB_EVENT_NONE, WB_STATE_SPENT},
        {12600, 300, WB_EVENT_NONE, WB_STATE_SPENT},
        {12700, 300, WB_EVENT_NONE, WB_STATE_SPENT},
        {12800, 300, WB_EVENT_NONE, WB_STATE_IDLE},
    });
}

TEST(DetectorTest, GesturesHoldThenSwallowACoverInsideTheRefractoryTime)
{
    // The hold is due 1100 ms after the confirmed cover at 5000, so at 6100 and while still
    // covered. Counted from the first dark sample at 4800, it would already come at 6000. The next
    // cover is confirmed within the 700 ms after the hold, so it goes to spent instead of covered
    // and can start no gesture.
    wb_detector det = calibrated(false, 300);
    expectPushes(det, {
        {4800, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {4900, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {5000, 100, WB_EVENT_NONE, WB_STATE_COVERED},
        {6000, 100, WB_EVENT_NONE, WB_STATE_COVERED},
        {6100, 100, WB_EVENT_HOLD, WB_STATE_SPENT},
        {6200, 300, WB_EVENT_NONE, WB_STATE_SPENT},
        {6300, 300, WB_EVENT_NONE, WB_STATE_SPENT},
        {6400, 300, WB_EVENT_NONE, WB_STATE_IDLE},
        {6500, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {6600, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {6700, 100, WB_EVENT_NONE, WB_STATE_SPENT},   // 600 ms after the hold: swallowed
    });
}

TEST(DetectorTest, WithoutAGapATapIsReportedAtRelease)
{
    // With a gap of 0 there is no second tap to wait for, so the tap comes with the third bright
    // sample and the pending state is never seen.
    wb_detector det = calibrated(false, 300, 0);
    expectPushes(det, {
        {3000, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {3100, 100, WB_EVENT_NONE, WB_STATE_IDLE},
        {3200, 100, WB_EVENT_NONE, WB_STATE_COVERED},
        {3300, 300, WB_EVENT_NONE, WB_STATE_COVERED},
        {3400, 300, WB_EVENT_NONE, WB_STATE_COVERED},
        {3500, 300, WB_EVENT_TAP, WB_STATE_IDLE},
    });
}
