#pragma once

// What a clip shows frame by frame, worked out without drawing: its time base, the frames of each
// segment with the moment its activity began, the frames that add an XP burst, and the particles
// already in the air when it starts. Frame i shows the moment i/fps seconds after the clip's
// start; times are seconds since 2001-01-01 00:00:00 UTC from a fixed base, never the clock, so
// every run draws the same frames.

#include "App/Demo/Clip.h"
#include "Kit/Pet/Floaters.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace DemoRenderer {

struct ClipScript {
    static constexpr int fps = 60;
    static constexpr double timeBase = 10000;
    static constexpr double firstActivityLead = 10;   // seconds the first activity has run when the clip starts
    static constexpr int preludeSteps = 180;          // particle steps of 1/fps before the clip
    static constexpr double hopLift = 0.01;           // the lift from which a hop counts as under way
    // The search for a hop gives up after ten minutes of frames and keeps the plain time base.
    static constexpr int hopSearchFrames = 10 * 60 * fps;
    static constexpr int burstEvery = fps;            // frames of petting between two bursts
    static constexpr int burstPoints = 1;

    struct Segment {
        Mood::Activity activity = Mood::Activity::awake;
        int from = 0;        // its first frame
        int to = -1;         // its last frame, inclusive; from − 1 when it has none
        double since = 0;    // when its activity began
        [[nodiscard]] int frames() const { return to - from + 1; }
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    struct Frame {
        int index = 0;
        double time = 0;
        std::size_t segment = 0;
        bool burst = false;   // an XP burst is added at this frame's time
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    double t0 = timeBase;   // the moment of frame 0
    std::vector<Segment> segments;
    std::vector<Frame> frames;

    // A segment of negative or non-finite seconds has no frames.
    [[nodiscard]] static ClipScript make(const Clip& clip);
    // The awake pet's lift at a time, its hop under way from hopLift.
    using Lift = std::function<double(double time)>;
    [[nodiscard]] static double awakeLift(double time);
    // The time base that puts the first hop at or after the base hopAt seconds into the clip; the
    // plain base without hopAt or when no hop lifts within the search.
    [[nodiscard]] static double timeBaseFor(std::optional<double> hopAt, const Lift& lift = awakeLift);
    // Particles of the first activity's kind, stepped through the seconds before the clip.
    [[nodiscard]] static Floaters prelude(double t0, std::optional<Mood::Activity> first);

    [[nodiscard]] std::vector<int> burstFrames() const;
};

}   // namespace DemoRenderer
