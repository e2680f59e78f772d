#pragma once

// A finger or the thumb as the painter draws it: a centre line of three straight segments with a
// smoothly varying radius and a rounded tip. Hand coordinates: one unit is the palm length, x to
// the right, y from the wrist (0) towards the fingertips; angles in degrees from +y, positive
// towards +x for a right hand (mirror +1), a left hand (mirror −1) flipping every sideways offset.

#include "Kit/Hand/HandProfile.h"

#include <QPointF>

#include <vector>

struct Tube {
    // Where a point lies relative to the tube.
    struct Hit {
        double s = 0;        // arc position of the nearest centre-line point
        double q = 0;        // signed distance from the centre line in radii, + on the right-normal side
        double e = 2;        // 0 on the centre line, 1 on the outline, more outside
        double radius = 1;   // the radius at min(s, last joint)
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    struct Knot {
        double s = 0;
        double r = 0;
        friend bool operator==(const Knot&, const Knot&) = default;
    };

    std::vector<QPointF> joints;     // the base and the end of each segment
    std::vector<double> arc;         // arc position of each joint
    std::vector<double> phalanges;   // drawn (foreshortened) segment lengths; the last includes the cap
    std::vector<double> pitch;       // per segment, the sine of its tilt out of the picture
    std::vector<Knot> knots;         // the radius profile, increasing s
    double cap = 0;                  // the rounded tip beyond the last joint
    bool isThumb = false;
    double mirror = 1;
    double nailStart = 0;
    double nailWidth = 0;            // the nail's half-width as a share of the radius
    double nailShift = 0;            // in radii

    Tube() = default;
    // Both expect three phalanges, and three flex angles for a finger.
    Tube(const HandProfile::Finger& finger, QPointF base, double angle, double bend, const std::vector<double>& flex,
         double mirror);
    Tube(const HandProfile::Thumb& thumb, QPointF base, double curl, double mirror);

    [[nodiscard]] QPointF centre(double s) const;
    [[nodiscard]] QPointF direction(double s) const;   // a unit vector
    [[nodiscard]] double radius(double s) const;
    [[nodiscard]] double slope(double s) const;        // the shading slope from the segments' tilt
    // Closed polygon, last point not repeated. A step that is not a positive finite number, or one
    // so small that the sides would take more than a hundred thousand points, gives no points.
    [[nodiscard]] std::vector<QPointF> outline(double step) const;
    [[nodiscard]] Hit locate(QPointF p) const;

    // The sides at s: c ± f · r · n with n the right normal of the direction.
    [[nodiscard]] QPointF right(double s, double f = 1) const;
    [[nodiscard]] QPointF left(double s, double f = 1) const { return right(s, -f); }
    [[nodiscard]] double lastArc() const { return arc.empty() ? 0 : arc.back(); }

    friend bool operator==(const Tube&, const Tube&) = default;

private:
    [[nodiscard]] std::size_t segment(double s) const;
    void build(QPointF base, const std::vector<double>& lengths, const std::vector<double>& directions,
               const std::vector<double>& flex);
};
