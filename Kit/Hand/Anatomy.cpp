/*
 * Places the five tubes of a hand and draws the palm's outline around their bases. The constructor
 * limits the curl, spaces the finger bases, blends each finger's pose and adds the thumb last;
 * only then can palmOutline run, since it picks tubes by position. Left and right hands share the
 * arithmetic, with sideways values multiplied by a mirror of −1 or 1. bottom measures the finished
 * tubes.
 */
#include "Kit/Hand/Anatomy.h"

#include "Kit/Hand/Shading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Open and curled values of each finger, blended by the curl.
struct Pose {
    double angleOpen, angleCurled;
    double bendOpen, bendCurled;
    double flexFactor;
};

// Angle and bend have opposite signs within a row; with the curl the angle shrinks towards 0 while
// the bend grows.
constexpr std::array<Pose, 4> poses = {{
    {4, 2.5, -2, -3.5, 0.9},        // index
    {0.8, 0.5, -0.6, -1.0, 1.0},    // middle
    {-2.6, -1.6, 1.4, 2.6, 1.08},   // ring
    {-7, -4.5, 3.4, 5.5, 1.22},     // little
}};

double blend(double open, double curled, double c)
{
    return open + (curled - open) * c;
}

QPointF midpoint(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

}   // namespace

Anatomy::Anatomy(const HandProfile& profile, double curl) : profile(profile)
{
    const double c = std::isfinite(curl) ? Shading::clamp01(curl) : 0;
    this->curl = c;
    const double m = profile.side == HandProfile::Side::left ? -1 : 1;
    mirror = m;
    const std::array<HandProfile::Finger, 4> fingers = profile.fingers();
    const double w0 = fingers[0].width, w1 = fingers[1].width, w2 = fingers[2].width, w3 = fingers[3].width;
    // The factor that makes the four fingers fill the palm's width less 0.03. With widths of 0.2
    // and a palm of 0.85 it is 0.62 / 0.6, about 1.03, which puts the bases at about 0.207, 0,
    // −0.207 and −0.413.
    const double spread = (profile.palmWidth - (w0 + w3) / 2 - 0.03) / ((w0 + w1) / 2 + (w1 + w2) / 2 + (w2 + w3) / 2);
    const double k = Shading::limit(spread, 0.92, 1.2);
    const std::array<double, 4> bx = {k * (w0 + w1) / 2, 0, -k * (w1 + w2) / 2, -k * ((w1 + w2) / 2 + (w2 + w3) / 2)};
    for (std::size_t j = 0; j < 4; ++j) {
        const Pose& p = poses[j];
        const double f = p.flexFactor;
        // For the index finger at curl 0.5 this gives 0.9 times 12, 27.5 and 17.5, so 10.8, 24.75
        // and 15.75.
        const std::vector<double> flex = {f * blend(8, 16, c), f * blend(15, 40, c), f * blend(9, 26, c)};
        tubes.emplace_back(fingers[j], QPointF(m * bx[j], fingers[j].knuckle), blend(p.angleOpen, p.angleCurled, c),
                           blend(p.bendOpen, p.bendCurled, c), flex, m);
    }
    tubes.emplace_back(profile.thumb, QPointF(m * profile.thumb.out, profile.thumb.along), c, m);
    palm = palmOutline(tubes, profile, m, top, true);
    body = palmOutline(tubes, profile, m, top, false);
}

double Anatomy::bottom() const
{
    if (tubes.empty())
        return 1;
    double result = -INFINITY;
    for (const Tube& tube : tubes) {
        // A tube without outline points counts as reaching y 0.
        double lowest = 0;
        const std::vector<QPointF> outline = tube.outline(0.02);
        if (!outline.empty()) {
            lowest = -INFINITY;
            for (const QPointF& p : outline)
                lowest = std::max(lowest, p.y());
        }
        result = std::max(result, lowest);
    }
    return result;
}

// The points run round the palm in order: down the little finger's side, across the finger bases
// to the index, round the thumb and back up to the arm. The curve is drawn through them as listed,
// so a point out of turn could make it cross itself.
std::vector<QPointF> Anatomy::palmOutline(const std::vector<Tube>& tubes, const HandProfile& profile, double mirror,
                                          double top, bool webs)
{
    const double d = 0.37 * profile.palmWidth;
    const double m = mirror;
    // The side facing the thumb (+) and the one facing the little finger (−).
    const auto plus = [m](const Tube& t, double s, double f = 1) { return t.right(s, f * m); };
    const auto minus = [m](const Tube& t, double s, double f = 1) { return t.right(s, -f * m); };
    const Tube& index = tubes[0];
    const Tube& little = tubes[3];
    const Tube& thumb = tubes[4];

    std::vector<QPointF> points = {{-0.96 * d * m, top}, {-d * m, -0.02}};
    const QPointF side = minus(little, 0.02 * (little.lastArc() + little.cap));
    const double u = side.x();
    const double y = side.y();
    // u already carries the mirror, so m · u undoes it and the outer m puts it back: with d = 0.3,
    // u = −0.5 gives −0.46 on a right hand and u = 0.5 gives 0.46 on a left one.
    points.push_back({m * (0.65 * m * u - 0.35 * d - 0.03), 0.4});
    points.push_back({u - 0.012 * m, y - 0.16});
    points.push_back(side);
    const double v = webs ? 0.12 : 0.5;
    for (int j = 3; j >= 0; --j) {
        const Tube& finger = tubes[static_cast<std::size_t>(j)];
        const double ph0 = finger.phalanges[0];
        points.push_back(finger.centre(v * ph0));
        if (webs && j > 0) {
            const Tube& next = tubes[static_cast<std::size_t>(j - 1)];
            const double nextPh0 = next.phalanges[0];
            points.push_back(plus(finger, 0.42 * ph0, 0.9));
            points.push_back(midpoint(plus(finger, 0.3 * ph0), minus(next, 0.3 * nextPh0)) + QPointF(0, 0.02));
            points.push_back(minus(next, 0.42 * nextPh0, 0.9));
        }
    }
    const QPointF g = plus(index, 0.1 * index.phalanges[0]);
    points.push_back(g);
    const QPointF k = minus(thumb, thumb.phalanges[0] + 0.05 * thumb.phalanges[1]);
    points.push_back(midpoint(g, k) + QPointF(-0.015 * m, 0.005));
    points.push_back(k);
    points.push_back(plus(thumb, 0.62 * thumb.phalanges[0], 0.35));
    points.push_back(plus(thumb, 0.3 * thumb.phalanges[0], 0.85));
    points.push_back({1.02 * d * m, 0.1});
    points.push_back({d * m, -0.04});
    points.push_back({0.96 * d * m, top});
    return points;
}
