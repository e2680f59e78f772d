/*
 * Grades a guided run by feeding its light readings, in order, to one RoomThreshold detector and
 * counting per timed step how often it reported the sensor covered. A trace path is first replayed
 * into a list of readings, and both forms of grade() end in the same loop. The detector carries
 * its state from step to step, so the readings must arrive in time order from the first step on,
 * where the room's level is learned. The Result then judges itself, and a room that is too dark
 * overrides every step.
 */
#include "Kit/Sensor/SensorTest.h"

#include "Kit/Numbers.h"
#include "Kit/Sensor/RoomThreshold.h"
#include "Kit/Sensor/SensorEngine.h"

#include <algorithm>
#include <cmath>

namespace SensorTest {

namespace {

std::optional<std::size_t> stepIndex(double t)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].start <= t && t < steps[i].end)
            return i;
    return std::nullopt;
}

// Halves away from zero, as people round.
std::string whole(double value)
{
    return Numbers::fixed(std::round(value), 0);
}

std::string percent(double share)
{
    return whole(share * 100) + "%";
}

// A share that overflowed is no measurement and is left out rather than shown.
std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

}   // namespace

bool StepResult::passed() const
{
    // A step without graded readings has petted at 0, which would otherwise pass every step that
    // wants no covering hand.
    if (readings < 1)
        return false;
    // The limits leave room for slips: 9 covered of 10 readings (0.9) passes a covering step,
    // while 2 of 10 (0.2) fails any other.
    return step.hand == Hand::on ? petted >= 0.8 : petted <= 0.1;
}

std::int64_t Result::passed() const
{
    return std::count_if(steps.begin(), steps.end(), [](const StepResult& s) { return s.passed(); });
}

bool Result::allPassed() const
{
    return !tooDark() && passed() == static_cast<std::int64_t>(steps.size());
}

std::string Result::summary() const
{
    if (tooDark())
        return "Too dark to test: turn on a light and try again.";
    std::string text = std::to_string(passed()) + " of " + std::to_string(steps.size()) + " steps right";
    text += ", room " + whole(room) + " lux";
    if (handShare)
        text += ", a hand let " + percent(*handShare) + " through";
    if (leanShare)
        text += ", leaning in went down to " + percent(*leanShare);
    text += ", " + Numbers::fixed(updatesPerSecond, 1) + " updates a second";
    return text;
}

std::optional<Step> step(double at)
{
    const std::optional<std::size_t> i = stepIndex(at);
    return i ? std::optional(steps[*i]) : std::nullopt;
}

Result grade(const std::string& traceAt)
{
    // Full speed replays without waiting out the recorded minute; grading needs just the times
    // stored with the samples.
    const std::unique_ptr<SensorEngine> engine =
        SensorEngine::openReplay(traceAt, SensorEngine::Pace::fullSpeed, SensorEngine::Config::defaults());
    std::vector<Reading> samples;
    // A malformed line ends the replay like the end of the file; what came before is graded.
    while (const std::optional<SensorEngine::Sample> sample = engine->step())
        samples.push_back({sample->timeMs / 1000, sample->lux});
    return grade(samples);
}

Result grade(const std::vector<Reading>& samples)
{
    RoomThreshold detector;
    std::array<std::int64_t, steps.size()> readings{};
    std::array<std::int64_t, steps.size()> covered{};
    double room = 0;
    std::vector<double> hand;
    std::optional<double> lowestLean;
    std::int64_t changes = 0;
    std::optional<double> previous;

    for (const auto& [t, x] : samples) {
        // The detector sees every reading, including those skipped below, so its state matches a
        // live run.
        detector.read(x);
        if (!RoomThreshold::usable(x))
            continue;
        // Changes are counted before the step and grace checks because the update rate covers the
        // whole recording. Repeats of the same value don't count.
        if (previous && x != *previous)
            ++changes;
        previous = x;
        const std::optional<std::size_t> i = stepIndex(t);
        if (!i)
            continue;
        // Overwritten by each usable reading of the first step, grace included, so the baseline at
        // the step's last reading remains.
        if (*i == 0)
            room = detector.baseline().value_or(0);
        // The step from 10 to 15 is graded from 12 on, since the hand is still moving before that.
        if (t < steps[*i].start + grace)
            continue;
        ++readings[*i];
        if (detector.covered())
            ++covered[*i];
        if (steps[*i].hand == Hand::on)
            hand.push_back(x);
        else if (steps[*i].hand == Hand::near)
            lowestLean = std::min(lowestLean.value_or(x), x);
    }

    Result result;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double petted = readings[i] > 0 ? static_cast<double>(covered[i]) / static_cast<double>(readings[i]) : 0;
        result.steps.push_back({steps[i], readings[i], petted});
    }
    result.room = room;
    if (room > 0 && !hand.empty()) {
        // The median keeps a few stray readings from shifting the hand's share. With an even count
        // it is the upper middle one: index 2 of 4.
        const auto middle = hand.begin() + static_cast<std::ptrdiff_t>(hand.size() / 2);
        std::nth_element(hand.begin(), middle, hand.end());
        result.handShare = finite(*middle / room);
    }
    if (room > 0 && lowestLean)
        result.leanShare = finite(*lowestLean / room);
    if (!samples.empty()) {
        // A single reading, or several with one time, spans nothing; the rate then stays 0 instead
        // of dividing by zero.
        const double span = samples.back().seconds - samples.front().seconds;
        if (span > 0)
            result.updatesPerSecond = finite(static_cast<double>(changes) / span).value_or(0);
    }
    return result;
}

}   // namespace SensorTest
