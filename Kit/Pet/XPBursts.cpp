/*
 * Keeps a short list of timed label bursts and turns it into drawable frames for a moment the
 * caller passes in; no clock is read here. Adding prunes the list, while the two const queries
 * skip expired bursts by the same age test, so dead entries may stay until the next add.
 */
#include "Kit/Pet/XPBursts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool alive(const XPBursts::Burst& b, double time)
{
    // A birth later than time counts as dead, so bursts vanish when the clock is set back.
    return time >= b.born && time - b.born <= XPBursts::lifetime;
}

}   // namespace

void XPBursts::add(int points, double time)
{
    std::erase_if(bursts, [time](const Burst& b) { return !alive(b, time); });
    ++count;
    // Only the fraction of the step counts: the first burst gives 0.618 × 3.84 − 0.35, about 2.02
    // radians.
    const double step = static_cast<double>(count) * 0.618034;
    const double angle = (step - std::trunc(step)) * (std::numbers::pi + 0.7) - 0.35;
    bursts.push_back({time, points, angle, static_cast<int>(count % tints)});
    if (bursts.size() > maxBursts)
        bursts.erase(bursts.begin(), bursts.end() - maxBursts);
}

bool XPBursts::showing(double time) const
{
    return std::any_of(bursts.begin(), bursts.end(), [time](const Burst& b) { return alive(b, time); });
}

std::vector<XPBursts::Frame> XPBursts::frames(double time, double width, double height) const
{
    std::vector<Frame> out;
    out.reserve(bursts.size());
    for (const Burst& b : bursts) {
        if (!alive(b, time))
            continue;
        const double age = time - b.born;
        const double f = age / lifetime;
        const double eased = 1 - std::pow(1 - f, 3);
        const double fade = f < 0.6 ? 1 : 1 - (f - 0.6) / 0.4;
        const double fadeIn = age / 0.08;
        // Overshoots to 1.25 at 0.12 s and settles at 1 by 0.3 s; the pieces meet at both limits,
        // so the size never jumps.
        const double scale = age < 0.12  ? 1.25 * age / 0.12
                             : age < 0.3 ? 1.25 - 0.25 * (age - 0.12) / 0.18
                                         : 1;
        out.push_back({
            .points = b.points,
            .x = std::cos(b.angle) * (width / 2 + 8 + 14 * eased),
            .y = 16 * eased + std::sin(b.angle) * (height / 2 + 6 + 14 * eased),
            .opacity = fadeIn < 1 ? fadeIn * fade : fade,
            .scale = scale,
            .rotation = (1 - f) * 9 * std::sin(7 * age + 3 * b.angle),
            .tint = b.tint,
            .twinkle = 0.5 + 0.5 * std::sin(14 * age + b.angle),
        });
    }
    return out;
}
