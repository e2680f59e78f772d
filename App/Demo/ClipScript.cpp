#include "App/Demo/ClipScript.h"

#include "Kit/Pet/PetAnimator.h"

#include <algorithm>
#include <cmath>

namespace DemoRenderer {

namespace {

// A day of frames: far beyond any clip, and well inside an int.
constexpr double maxSegmentFrames = 24 * 3600 * ClipScript::fps;

int frameCount(double seconds)
{
    const double n = std::round(seconds * ClipScript::fps);
    return std::isfinite(n) ? static_cast<int>(std::clamp(n, 0.0, maxSegmentFrames)) : 0;
}

}   // namespace

double ClipScript::awakeLift(double time)
{
    return PetAnimator::pose(Mood::Activity::awake, time, time, 0, false).lift;
}

double ClipScript::timeBaseFor(std::optional<double> hopAt, const Lift& lift)
{
    if (!hopAt)
        return timeBase;
    for (int k = 0; k < hopSearchFrames; ++k) {
        const double t = timeBase + double(k) / fps;
        if (lift(t) >= hopLift)
            return t - *hopAt;
    }
    return timeBase;
}

Floaters ClipScript::prelude(double t0, std::optional<Mood::Activity> first)
{
    Floaters floaters;
    const std::optional<Floaters::Kind> kind = first ? Floaters::emitted(*first, false) : std::nullopt;
    for (int n = preludeSteps; n >= 1; --n)
        floaters.tick(t0 - double(n) / fps, kind);
    return floaters;
}

ClipScript ClipScript::make(const Clip& clip)
{
    ClipScript script;
    script.t0 = timeBaseFor(clip.hopAt);
    int next = 0;
    for (std::size_t s = 0; s < clip.segments.size(); ++s) {
        const Clip::Segment& segment = clip.segments[s];
        const int n = frameCount(segment.seconds);
        // A later segment begins its activity anew, even where it repeats the one before.
        const double since = s == 0 ? script.t0 - firstActivityLead : script.t0 + double(next) / fps;
        script.segments.push_back({segment.activity, next, next + n - 1, since});
        const bool bursting = clip.xp && segment.activity == Mood::Activity::petted;
        for (int j = 0; j < n; ++j) {
            const int index = next + j;
            script.frames.push_back({index, script.t0 + double(index) / fps, s, bursting && j > 0 && j % burstEvery == 0});
        }
        next += n;
    }
    return script;
}

std::vector<int> ClipScript::burstFrames() const
{
    std::vector<int> out;
    for (const Frame& f : frames)
        if (f.burst)
            out.push_back(f.index);
    return out;
}

}   // namespace DemoRenderer
