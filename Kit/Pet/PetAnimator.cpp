/*
 * Computes poses from a clock time, the moment the activity began and the gloom, keeping no state
 * between calls. pose() starts from the idle pose, either awake() or the motionless stillPose(),
 * and lays the activity's movement over it; petting and sleep are eased in from `since`. pose()
 * and hand() both feed the same elapsed time to strokePress(), which keeps the pet yielding in
 * step with the hand.
 */
#include "Kit/Pet/PetAnimator.h"

#include "Kit/Pet/Curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PetAnimator {

namespace {

using std::numbers::pi;
using Curves::smoothstep;

constexpr double hopWindow = 9;
// 8.45 + 0.55 = 9, so a hop ends inside its own window as long as the hash stays within 0 to 1.
constexpr double hopSpread = 8.45;
constexpr double hopLength = 0.55;

double elapsedSince(double time, double since)
{
    const double e = time - since;
    return e > 0 ? e : 0;   // also 0 when not a number
}

PetPose stillPose(double g)
{
    // The gloom terms of awake() alone, without breathing, blinking, sway or hops.
    return {1 + 0.025 * g, 1 - 0.06 * g, -4 * g, 0, 1};
}

double toward(double base, double target, double amount)
{
    return base + (target - base) * amount;
}

}   // namespace

double hopStart(double window)
{
    // `window` is a window's number, not a time: window 2 gives 18 + 8.45 * hash(2).
    return hopWindow * window + hopSpread * Curves::hash(window);
}

bool hops(double time, double ahead, double gloom)
{
    // Written negated so that a gloom that is not a number gives false too.
    if (!(gloom < 0.9))
        return false;
    const double k = std::floor(time / hopWindow);
    // The next window counts as well: at time 8.9 with ahead 1, its hop may start from 9 on.
    for (const double window : {k, k + 1}) {
        const double start = hopStart(window);
        if (start <= time + ahead && time <= start + hopLength)
            return true;
    }
    return false;
}

Stroke strokePress(double elapsed)
{
    const double p = elapsed / strokePeriod;
    const double phase = p - std::trunc(p);
    // The first 0.78 of the 1.3 seconds glide from -1 to 1 and press hardest halfway; the other
    // 0.52 glide back without pressing.
    if (phase < 0.6) {
        const double q = phase / 0.6;
        return {2 * smoothstep(q) - 1, std::sin(pi * q)};
    }
    const double q = (phase - 0.6) / 0.4;
    return {1 - 2 * smoothstep(q), 0};
}

PetPose awake(double t, double g)
{
    PetPose p;
    // Gloom slows the breath from 3.2 to 5.4 seconds and makes it shallower.
    const double s = std::sin(2 * pi * t / (3.2 + 2.2 * g));
    p.scaleX = 1 - 0.006 * s + 0.025 * g;
    p.scaleY = 1 + (0.018 - 0.008 * g) * s - 0.06 * g;

    const double b = std::fmod(t, 4.7);
    if (b < 0.14) {
        const double w = std::sin(pi * b / 0.14);
        p.scaleX += 0.012 * w;
        p.scaleY -= 0.035 * w;
    }

    // Below 0 before this window's hop and 1 or more after it.
    const double u = (t - hopStart(std::floor(t / hopWindow))) / hopLength;
    if (u >= 0 && u < 1) {
        const double m = std::sin(pi * u);
        // Squashes at take-off and landing only, falling to 0 at u = 0.15 and returning from 0.85.
        const double o = u < 0.15 ? std::sin(pi * u / 0.15) : u > 0.85 ? std::sin(pi * (1 - u) / 0.15) : 0;
        // Hops shrink with gloom and vanish at 1.
        const double r = 1 - g;
        p.lift = 9 * r * m;
        p.scaleX += 0.05 * r * o - 0.02 * r * m;
        p.scaleY += 0.05 * r * m - 0.07 * r * o;
    }

    p.rotation = (1.5 - g) * std::sin(2 * pi * t / 7.3) - 4 * g;
    p.opacity = 1;
    return p;
}

PetPose pose(Mood::Activity activity, double t, double since, double gloom, bool still)
{
    const double e = elapsedSince(t, since);
    const double g = std::isnan(gloom) ? 0 : std::clamp(gloom, 0.0, 1.0);
    const PetPose base = still ? stillPose(g) : awake(t, g);

    switch (activity) {
    case Mood::Activity::awake:
        return base;
    case Mood::Activity::petted: {
        const double ramp = smoothstep(std::min(e / 0.3, 1.0));
        const Stroke stroke = strokePress(e);
        const double rp = ramp * stroke.press;
        return {toward(base.scaleX, 0.97 + 0.07 * rp, ramp), toward(base.scaleY, 1.05 - 0.12 * rp, ramp),
                toward(base.rotation, 4 * stroke.glide, ramp), toward(base.lift, 2 - 2 * rp, ramp), 1};
    }
    case Mood::Activity::glowing: {
        // Reaches 0 after 4 seconds, the length of Mood::afterglow, so the bounces have died out
        // when glowing ends.
        const double fade = std::max(1 - e / 4, 0.0);
        // The absolute value folds the sine into one bounce every 0.35 seconds.
        const double pulse = std::abs(std::sin(2 * pi * t / 0.7));
        return {base.scaleX + 0.02 * fade * (1 - pulse), base.scaleY - 0.03 * fade * (1 - pulse),
                base.rotation + 2.5 * fade * std::sin(2 * pi * t / 1.4), base.lift + 5 * fade * pulse, 1};
    }
    case Mood::Activity::sleepy: {
        if (still)
            return stillPose(g);
        const double settle = smoothstep(std::min(e / 1.5, 1.0));
        const double s5 = std::sin(2 * pi * t / 5);
        return {toward(base.scaleX, 1.03 - 0.008 * s5, settle), toward(base.scaleY, 0.93 + 0.025 * s5, settle),
                toward(base.rotation, -3, settle), toward(base.lift, 0, settle), 1 + (0.9 - 1) * settle};
    }
    }
    return base;
}

std::optional<HandPose> hand(Mood::Activity activity, double t, double since)
{
    const double e = elapsedSince(t, since);
    switch (activity) {
    case Mood::Activity::petted: {
        const Stroke stroke = strokePress(e);
        // The press is scaled by this too, so the hand does not push before it has arrived.
        const double r = smoothstep(std::min(e / handReach, 1.0));
        return HandPose{0.2 * stroke.glide, r * stroke.press, r, 6 * stroke.glide};
    }
    case Mood::Activity::glowing:
        // The hand withdraws during the first 0.35 seconds of the afterglow, then there is none.
        if (e < handReach)
            return HandPose{0, 0, 1 - smoothstep(e / handReach), 0};
        return std::nullopt;
    case Mood::Activity::awake:
    case Mood::Activity::sleepy:
        break;
    }
    return std::nullopt;
}

}   // namespace PetAnimator
