#pragma once

// Hearts that rise while the pet is petted and sleep marks that drift up while it sleeps. Only
// each particle's birth and spawn position are kept; what is drawn follows from the time, so the
// drawing asks for the frames at every redraw while the pet model's tick advances them.

#include "Kit/Pet/Mood.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct Floaters {
    enum class Kind { heart, zee };

    struct Particle {
        Kind kind = Kind::heart;
        double born = 0;   // seconds since 2001-01-01 00:00:00 UTC
        double x = 0;      // spawn position as a fraction of half the pet's width, negative to the left

        friend bool operator==(const Particle&, const Particle&) = default;
    };

    // One particle to draw, in points from the drawing's anchor, y upwards.
    struct Frame {
        Kind kind = Kind::heart;
        double x = 0;
        double y = 0;   // risen so far
        double opacity = 0;
        double scale = 0;   // factor on the symbol's size

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    static constexpr int maxParticles = 24;

    std::vector<Particle> particles;   // oldest first
    std::map<Kind, double> lastSpawn;
    std::int64_t count = 0;            // particles spawned so far; seeds the next spawn position

    [[nodiscard]] static double lifetime(Kind kind);   // seconds
    [[nodiscard]] static double interval(Kind kind);   // least seconds between two spawns
    // What an activity gives off: hearts while petted, sleep marks while sleepy unless the pet is
    // held still, nothing otherwise.
    [[nodiscard]] static std::optional<Kind> emitted(Mood::Activity activity, bool still);

    // Drops dead particles, then spawns one of the emitted kind unless that kind spawned too
    // recently. A last spawn later than time (the clock went back) does not hold a spawn back.
    void tick(double time, std::optional<Kind> emitting);
    // A tick at time that first makes the spawns of the emitted kind that fell due after since,
    // each born when it was due: a caller stepping less often than the kind's interval keeps the
    // kind's cadence. Without since it is a plain tick.
    void advance(std::optional<double> since, double time, std::optional<Kind> emitting);
    [[nodiscard]] bool has(Kind kind, double time) const;
    // The alive particles at time for a pet width points wide, oldest first.
    [[nodiscard]] std::vector<Frame> frames(double time, double width) const;

    friend bool operator==(const Floaters&, const Floaters&) = default;
};
