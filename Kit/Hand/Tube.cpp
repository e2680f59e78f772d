/*
 * Builds the tube of a finger or thumb and answers questions about its shape. Both constructors
 * call build(), which lays out joints, arc, phalanges and pitch; the radius knots and the nail are
 * derived afterwards because they depend on the foreshortened lengths. Queries by arc position s
 * find the segment of s and work from its joints, the knots or the pitch. outline() traces the
 * edge with them, and locate() goes the other way, from a point to its s and its distance in
 * radii.
 */
#include "Kit/Hand/Tube.h"

#include "Kit/Hand/Shading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The flex accumulates along the finger up to this many degrees.
constexpr double maxFlex = 80;
constexpr std::size_t maxSidePoints = 100000;

// A missing entry of a record that skipped clamped() counts as 0 rather than reading past the end.
double at(const std::vector<double>& values, std::size_t i)
{
    return i < values.size() ? values[i] : 0;
}

// The radius profile: knots behind the base, at the base, mid first segment, at each joint with
// the bulge between, and at the last joint; `radii` in that order, as shares of the width.
std::vector<Tube::Knot> radiusKnots(const std::vector<double>& drawn, double end, double width, double firstMiddle,
                                    const std::array<double, 8>& radii)
{
    const double l0 = drawn[0];
    const double l1 = drawn[1];
    // With drawn lengths 0.4 and 0.25, end 0.8 and firstMiddle 0.5 the knots lie at -0.1, 0, 0.2,
    // 0.4, 0.525, 0.65, 0.7175 and 0.8.
    const std::array<double, 8> at = {-0.1, 0, firstMiddle * l0, l0, l0 + 0.5 * l1, l0 + l1,
                                      l0 + l1 + 0.45 * (end - l0 - l1), end};
    std::vector<Tube::Knot> knots;
    for (std::size_t i = 0; i < at.size(); ++i)
        knots.push_back({at[i], radii[i] * width});
    return knots;
}

double ease(double t)
{
    const double c = Shading::clamp01(t);
    return c * c * (3 - 2 * c);
}

double gradient(double pitch)
{
    // The pitch is a sine, so the result is minus the tangent of the tilt. The limit keeps the
    // root away from 0; a tilt of maxFlex, with sine 0.9848, still passes unchanged.
    const double m = std::min(pitch, 0.985);
    return -m / std::sqrt(1 - m * m);
}

QPointF normal(QPointF d)
{
    // For a direction straight up, (0, 1), this gives (1, 0), the side towards +x.
    return {d.y(), -d.x()};
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

}   // namespace

Tube::Tube(const HandProfile::Finger& finger, QPointF base, double angle, double bend, const std::vector<double>& flex,
           double mirror)
    : mirror(mirror)
{
    const double w = finger.width;
    const std::vector<double>& p = finger.phalanges;
    cap = 0.44 * w;
    // The cap comes off the last segment, so that the centre line ends where the rounded tip
    // begins. The bend adds up from segment to segment.
    build(base, {at(p, 0), at(p, 1), at(p, 2) - cap}, {angle, angle + bend, angle + 2 * bend}, flex);
    const double l0 = phalanges[0];
    const double l1 = phalanges[1];
    const double a = arc[3];
    // A last segment tilted away draws a slightly fatter tip.
    knots = radiusKnots(phalanges, a, w, 0.5, {0.54, 0.52, 0.47, 0.495, 0.445, 0.455, 0.45, 0.425 + 0.03 * pitch[2]});
    nailStart = (l0 + l1) + 0.3 * (a + cap - (l0 + l1));
    nailWidth = 0.66;
    nailShift = 0;
    isThumb = false;
}

Tube::Tube(const HandProfile::Thumb& thumb, QPointF base, double curl, double mirror) : mirror(mirror)
{
    const double w = thumb.width;
    const std::vector<double>& p = thumb.phalanges;
    const double a = thumb.angle;
    const double c = curl;
    cap = 0.42 * w;
    // Curling turns the outer segments further from the thumb's angle and tilts them more: at curl
    // 1 the directions are a, a - 22 and a - 38, and the summed flex is 12, 21 and 45 degrees.
    build(base, {at(p, 0), at(p, 1), at(p, 2) - cap}, {a, a - 18 - 4 * c, a - 30 - 8 * c}, {12, 4 + 5 * c, 10 + 14 * c});
    const double l0 = phalanges[0];
    const double l1 = phalanges[1];
    const double end = arc[3];
    knots = radiusKnots(phalanges, end, w, 0.55, {0.64, 0.62, 0.56, 0.55, 0.48, 0.5, 0.51, 0.47});
    nailStart = (l0 + l1) + 0.22 * (end + cap - (l0 + l1));
    nailWidth = 0.4;
    nailShift = 0.5;
    isThumb = true;
}

void Tube::build(QPointF base, const std::vector<double>& lengths, const std::vector<double>& directions,
                 const std::vector<double>& flex)
{
    // phalanges and pitch are only appended to, so this must run once, on a fresh tube.
    joints = {base};
    arc = {0};
    double sum = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        sum += at(flex, k);
        // Flex of 30, 30 and 30 tilts the segments by 30, 60 and 80 degrees, the last one held at
        // the limit. At 60 degrees a segment is drawn at half its length.
        const double theta = std::min(sum, maxFlex) * Shading::degrees;
        const double seen = lengths[k] * std::cos(theta);
        const double phi = directions[k] * Shading::degrees;
        joints.push_back(joints.back() + QPointF(mirror * seen * std::sin(phi), seen * std::cos(phi)));
        arc.push_back(arc.back() + seen);
        phalanges.push_back(seen);
        pitch.push_back(std::sin(theta));
    }
    // Added after arc is filled: lastArc() stays at the last joint, while the last phalanx reaches
    // the end of the tip.
    phalanges.back() += cap;
}

std::size_t Tube::segment(double s) const
{
    // A position exactly on a joint belongs to the segment before it. Positions before the base
    // get the first segment and those past the last joint the last one, so centre() extends both
    // in a straight line.
    for (std::size_t k = 0; k + 2 < arc.size(); ++k)
        if (arc[k + 1] >= s)
            return k;
    return arc.size() - 2;
}

QPointF Tube::direction(double s) const
{
    const std::size_t k = segment(s);
    const QPointF d = joints[k + 1] - joints[k];
    const double length = std::hypot(d.x(), d.y());
    // A segment foreshortened to nothing has no direction of its own; straight down stands in.
    return length > 0 ? d / length : QPointF(0, 1);
}

QPointF Tube::centre(double s) const
{
    const std::size_t k = segment(s);
    return joints[k] + direction(s) * (s - arc[k]);
}

double Tube::radius(double s) const
{
    if (knots.empty())
        return 0;
    if (s <= knots.front().s)
        return knots.front().r;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        const Knot& k0 = knots[i - 1];
        const Knot& k1 = knots[i];
        if (s <= k1.s) {
            // The lower bound avoids a division by zero where a segment of no length makes two
            // knots coincide.
            const double t = (s - k0.s) / std::max(k1.s - k0.s, 1e-9);
            return k0.r + (k1.r - k0.r) * t * t * (3 - 2 * t);
        }
    }
    return knots.back().r;
}

double Tube::slope(double s) const
{
    // Behind the base the slope fades out, from its full value at 0 to nothing at -0.06.
    if (s <= 0)
        return ease((s + 0.06) / 0.06) * gradient(pitch[0]);
    const std::size_t k = segment(s);
    const std::size_t z = pitch.size() - 1;
    double v = gradient(pitch[std::min(k, z)]);
    if (k > 0) {
        const double from = gradient(pitch[std::min(k - 1, z)]);
        // Each inner joint blends the two slopes over 0.035 to either side. On the joint itself
        // both this branch and the one below give the mean of the two, so the shading has no step
        // there.
        v = from + (v - from) * ease((s - (arc[k] - 0.035)) / 0.07);
    }
    if (k < z)
        v += (gradient(pitch[k + 1]) - v) * ease((s - (arc[k + 1] - 0.035)) / 0.07);
    return v;
}

QPointF Tube::right(double s, double f) const
{
    return centre(s) + f * radius(s) * normal(direction(s));
}

std::vector<QPointF> Tube::outline(double step) const
{
    const double t = lastArc();
    // The negated test also refuses a NaN step, and an infinite t would never end the loop below.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(t) || (t + 0.04) / step > maxSidePoints)
        return {};
    std::vector<QPointF> lefts;
    std::vector<QPointF> rights;
    for (std::size_t i = 0;; ++i) {
        // Multiplied rather than summed, so that rounding does not add or drop a point.
        const double s = -0.04 + static_cast<double>(i) * step;
        if (!(s < t))
            break;
        lefts.push_back(left(s));
        rights.push_back(right(s));
    }
    std::vector<QPointF> polygon = std::move(lefts);
    const QPointF d = direction(t);
    const QPointF n = normal(d);
    const double r = radius(t);
    // Half an ellipse from the left side over the tip to the right side, in steps of 18 degrees;
    // it supplies the points at t, which the side loop leaves out.
    for (int i = 0; i <= 10; ++i) {
        const double theta = i * std::numbers::pi / 10 - std::numbers::pi / 2;
        polygon.push_back(joints.back() + d * (cap * std::cos(theta)) + n * (r * std::sin(theta)));
    }
    // Reversed, so that the polygon runs on from the tip back to the base.
    polygon.insert(polygon.end(), rights.rbegin(), rights.rend());
    const QPointF b = direction(0);
    const QPointF m = normal(b);
    const double rb = radius(-0.04);
    // The base is closed by a flatter half ellipse. Its two end points, l = 0 and l = 8, are
    // already there as the first points of the sides at -0.04.
    for (int l = 1; l <= 7; ++l) {
        const double psi = std::numbers::pi / 2 + l * std::numbers::pi / 8;
        polygon.push_back(joints.front() + b * (0.8 * rb * std::cos(psi) - 0.04) + m * (rb * std::sin(psi)));
    }
    return polygon;
}

Tube::Hit Tube::locate(QPointF p) const
{
    const double t = lastArc();
    const std::size_t last = joints.size() - 2;
    double best = INFINITY;
    std::size_t winner = 0;
    double winnerU = 0;
    QPointF winnerO;
    QPointF winnerFoot;
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
        const double length = arc[i + 1] - arc[i];
        const QPointF o = (joints[i + 1] - joints[i]) / length;
        double u = dot(p - joints[i], o);
        // Inner ends are limited to the segment, but the first segment stays open behind the base
        // and the last one beyond its joint. That is how s can become negative or exceed t.
        if (i > 0)
            u = std::max(u, 0.0);
        if (i < last)
            u = std::min(u, length);
        const QPointF foot = joints[i] + u * o;
        const double fx = p.x() - foot.x();
        const double fy = p.y() - foot.y();
        const double distance = std::sqrt(fx * fx + fy * fy);
        if (distance < best) {   // strictly: a tie keeps the earlier segment; NaN never wins
            best = distance;
            winner = i;
            winnerU = u;
            winnerO = o;
            winnerFoot = foot;
        }
    }
    // No segment gave a usable distance; the default hit has e = 2 and so counts as outside.
    if (!std::isfinite(best))
        return {};
    Hit hit;
    hit.s = arc[winner] + winnerU;
    hit.radius = radius(std::min(hit.s, t));
    const QPointF away = p - winnerFoot;
    const double sign = away.x() * winnerO.y() - away.y() * winnerO.x() >= 0 ? 1 : -1;
    hit.q = sign * best / hit.radius;
    // Beyond the last joint e follows the tip's ellipse: on the axis at s = t + cap it is exactly
    // 1, in step with outline().
    hit.e = hit.s > t ? std::hypot(hit.q, (hit.s - t) / cap) : std::abs(hit.q);
    // The thumb's base is rounded to the depth that outline() draws, 0.8 radii plus 0.04. A finger
    // keeps e = |q| there and has no end behind its base.
    if (isThumb && hit.s < 0)
        hit.e = std::hypot(hit.q, -hit.s / (0.8 * hit.radius + 0.04));
    return hit;
}
