/*
 * Follows the pointer as a small state machine: the first point opens a stroke, movement one way
 * pushes its far point on, and a clear move back closes it there and opens the next. Each closed
 * stroke leads to a new verdict on the recent ones.
 */
#include "Kit/Pet/StrokeCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double memory = 60;         // seconds a finished stroke counts for
constexpr std::size_t judged = 8;     // the newest strokes looked at
constexpr std::size_t needed = 6;     // the fewest strokes for a verdict of robotic
// Both spreads are relative to the mean: strokes averaging 100 points must deviate by less than 6.
constexpr double lengthSpread = 0.06;
constexpr double durationSpread = 0.15;
constexpr double level = 0.5;         // points of rise below which no hand moves
constexpr double jitter = 1;          // points of movement that neither set nor turn a direction

}   // namespace

void StrokeCheck::add(double x, double y, double time)
{
    if (!start) {
        start = far = {x, time};
        direction = 0;
        low = high = y;
        return;
    }
    if (direction == 0) {
        if (std::abs(x - far.x) > jitter) {
            direction = x > far.x ? 1 : -1;
            far = {x, time};
        }
    } else if (direction * (x - far.x) > 0) {
        // Going right with far at 100, a move to 99.5 changes nothing, while 98.9 ends the stroke
        // at 100.
        far = {x, time};
    } else if (direction * (far.x - x) > jitter) {
        strokes.push_back({std::abs(far.x - start->x), far.t - start->t, high - low, far.t});
        // The next stroke begins at the turning point, not at the present position, so no distance
        // is lost between strokes.
        start = far;
        far = {x, time};
        direction = -direction;
        low = high = y;
        judge(time);
    }
    low = std::min(low, y);
    high = std::max(high, y);
}

void StrokeCheck::leave()
{
    // Enough on its own, as the next add() sets the other tracking fields afresh.
    start.reset();
}

void StrokeCheck::judge(double now)
{
    std::erase_if(strokes, [now](const Stroke& s) { return now - s.ended > memory; });
    // Also keeps the indices below within the fixed arrays.
    if (strokes.size() > judged)
        strokes.erase(strokes.begin(), strokes.end() - judged);
    if (strokes.size() < needed) {
        isRobotic = false;
        return;
    }
    std::array<double, judged> lengths{};
    std::array<double, judged> durations{};
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        lengths[i] = strokes[i].length;
        durations[i] = strokes[i].duration;
    }
    const std::size_t n = strokes.size();
    const bool regular = spread({lengths.data(), n}) < lengthSpread && spread({durations.data(), n}) < durationSpread;
    const bool allLevel = std::all_of(strokes.begin(), strokes.end(), [](const Stroke& s) { return s.rise < level; });
    isRobotic = allLevel || regular;
}

double StrokeCheck::spread(std::span<const double> values)
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    if (values.empty())
        return infinite;
    double sum = 0;
    for (const double v : values)
        sum += v;
    const double mean = sum / static_cast<double>(values.size());
    // Written this way round to catch NaN too; infinity is below no limit, so such strokes never
    // count as regular.
    if (!(mean > 0))
        return infinite;
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size())) / mean;
}
