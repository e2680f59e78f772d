#pragma once

// Tells a hand's pointer strokes from machine-made ones: strokes that are all perfectly level, or
// all of nearly the same length and duration, which no hand produces. A stroke is one sweep in
// one horizontal direction, from one turning point of the pointer to the next. Positions are in
// points, times in seconds since 2001-01-01 00:00:00 UTC.

#include <optional>
#include <span>
#include <vector>

struct StrokeCheck {
    struct Stroke {
        double length = 0;     // horizontal distance covered, points
        double duration = 0;   // seconds
        double rise = 0;       // vertical extent, points
        double ended = 0;      // time of the turning point that ended it

        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    // Where the pointer was along x, and when.
    struct Mark {
        double x = 0;
        double t = 0;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    bool isRobotic = false;        // the verdict of the last judgement
    std::vector<Stroke> strokes;   // recent finished strokes, oldest first
    std::optional<Mark> start;     // where the stroke in progress began; none while not following
    Mark far;                      // the farthest point yet in the stroke's direction
    double direction = 0;          // +1 right, −1 left, 0 not yet known
    double low = 0;                // lowest y since the stroke began
    double high = 0;               // highest y since the stroke began

    // Follows the pointer; at each turning point records the stroke and judges.
    void add(double x, double y, double time);
    // The pointer left the pet: the stroke in progress is forgotten, the strokes and verdict stay.
    void leave();
    // Recomputes the verdict from the strokes of the last minute; add calls it at each turn.
    void judge(double now);
    // The coefficient of variation (population standard deviation over the mean); infinite for no
    // values or a mean that is not positive.
    [[nodiscard]] static double spread(std::span<const double> values);
};
