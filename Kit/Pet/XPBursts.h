#pragma once

// The "+points" labels that pop out around the pet for each XP gain while petting. Only each
// burst's birth, points, direction and colour are kept; what is drawn follows from the time.

#include <cstdint>
#include <vector>

struct XPBursts {
    struct Burst {
        double born = 0;    // seconds since 2001-01-01 00:00:00 UTC
        int points = 0;     // shown after the "+"
        double angle = 0;   // radians, the direction from the pet's centre
        int tint = 0;       // 0 to tints − 1, an index into the drawing's burst palette

        friend bool operator==(const Burst&, const Burst&) = default;
    };

    // One burst to draw, in points from the pet's centre, y upwards.
    struct Frame {
        int points = 0;
        double x = 0;
        double y = 0;
        double opacity = 0;
        double scale = 0;      // factor on the label's size
        double rotation = 0;   // degrees
        int tint = 0;
        double twinkle = 0;    // 0 to 1, the flicker of the star beside the label

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    static constexpr double lifetime = 1.5;   // seconds
    static constexpr int maxBursts = 16;
    static constexpr int tints = 6;

    std::vector<Burst> bursts;   // oldest first
    std::int64_t count = 0;      // bursts added so far; seeds the next angle and tint

    // Drops dead bursts, then adds one whose direction steps by the golden ratio over the arc
    // from a little below the right side, over the top, to a little below the left side.
    void add(int points, double time);
    [[nodiscard]] bool showing(double time) const;
    // The alive bursts at time around a pet width by height points, oldest first.
    [[nodiscard]] std::vector<Frame> frames(double time, double width, double height) const;

    friend bool operator==(const XPBursts&, const XPBursts&) = default;
};
