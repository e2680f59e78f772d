// The hand renderer: a first pass builds the surface's height field and the facts its shading
// needs; a second pass lights it from the upper left and writes premultiplied RGBA bytes.

#include "Kit/Hand/Canvas.h"

#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/Shading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Shading::clamp01;
using Shading::smootherstep;
using Shading::smoothstep;

struct Vec3 {
    double x, y, z;
};

// A unit vector towards the light, and below it the unit vector halfway between that and the
// viewer at (0, 0, 1). Both are written out, so a new light needs a new halfway too. castShadows
// probes along the light's x and y scaled to length 1, (−0.63, −0.77), which must follow as well.
constexpr Vec3 light = {-0.45112923640537694, -0.5513801778287941, 0.7017565899639197};
constexpr Vec3 halfway = {-0.24453287562147788, -0.298873514648473, 0.9224306450795962};
// Lightening is slightly warm, never a blue-white.
constexpr std::array<double, 3> white = {1, 0.97, 0.94};

using Rgb = std::array<double, 3>;

Rgb linear(const HandProfile::Colour& c)
{
    return {Shading::linear(c.red), Shading::linear(c.green), Shading::linear(c.blue)};
}

// A colour as a ratio to the skin, channel by channel; a black channel of the skin keeps 1.
Rgb ratio(const Rgb& colour, const Rgb& skin)
{
    Rgb r{};
    for (std::size_t c = 0; c < 3; ++c)
        r[c] = skin[c] > 0 ? colour[c] / skin[c] : 1;
    return r;
}

// The integer part of v limited to 0...255; a NaN writes 0.
std::uint8_t toByte(double v)
{
    if (!(v > 0))
        return 0;
    return static_cast<std::uint8_t>(v < 255 ? v : 255);
}

struct Crease {
    double offset;
    double weight;
};
// buildSurface keeps crease lengths for four entries a joint, so a longer table needs a larger
// halves array.
constexpr std::array<Crease, 4> firstJoint = {{{-0.03, 0.55}, {-0.012, 0.9}, {0.006, 1.0}, {0.024, 0.6}}};
constexpr std::array<Crease, 2> secondJoint = {{{-0.01, 0.6}, {0.008, 0.75}}};

// The nail's coordinates on its tube: nq across (±1 at its sides), nu along (0 at the cuticle).
struct NailPlace {
    double nq, nu, length;
};

// Multiplying q by the mirror puts the nail's shift on the same side of the finger in both hands.
// With nailStart 0.7 and a tip at 0.85, s = 0.775 gives nu = 0.5.
NailPlace nailPlace(const Tube& t, const Tube::Hit& hit)
{
    const double length = t.lastArc() + t.cap - t.nailStart;
    return {(hit.q * t.mirror - t.nailShift) / t.nailWidth, (hit.s - t.nailStart) / std::max(length, 0.01), length};
}

// A box outside which a tube adds nothing to a pixel: every point farther than 1.05 radii from the
// centre line has e ≥ 1.05, and a finger adds no height more than 0.8 behind its base.
struct Reach {
    double left, top, right, bottom;

    explicit Reach(const Tube& t)
    {
        double widest = 0;
        for (const Tube::Knot& k : t.knots)
            widest = std::max(widest, k.r);
        const double margin = 1.05 * widest + 1e-9;
        const double from = t.isThumb ? -1.05 * (0.8 * widest + 0.04) : -0.8;
        left = top = INFINITY;
        right = bottom = -INFINITY;
        std::vector<QPointF> line = {t.centre(from)};
        for (std::size_t i = 0; i < t.joints.size(); ++i)
            if (t.arc[i] > from)
                line.push_back(t.joints[i]);
        line.push_back(t.centre(t.lastArc() + 1.05 * t.cap));
        for (const QPointF& p : line) {
            left = std::min(left, p.x() - margin);
            right = std::max(right, p.x() + margin);
            top = std::min(top, p.y() - margin);
            bottom = std::max(bottom, p.y() + margin);
        }
    }

    [[nodiscard]] bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Below this an exponential adds nothing a float height or tint could hold.
constexpr double negligible = -60;

double gaussian(double exponent)
{
    return exponent < negligible ? 0 : std::exp(exponent);
}


using Mask = Canvas::Mask;
using Owners = Canvas::Owners;

// What the first pass learns of every pixel.
struct Surface {
    // Pixels the first pass skips keep these values: height 0 and owner −1, which castShadows
    // takes as no surface.
    explicit Surface(std::size_t count)
        : heights(count, 0.0f), nx(count, 0.0f), ny(count, 0.0f), creases(count, 0.0f), nail(count, 0.0f),
          flush(count, 0.0f), owner(count, -1)
    {
    }
    Mask heights;   // pixels
    Mask nx, ny;    // extra slope from a tube's tilt
    Mask creases, nail, flush;
    Owners owner;   // the tube owning the pixel, −1 for the palm
};

// The height field of the hand's surface over the covered pixels and their surroundings.
Surface buildSurface(const Canvas& canvas, const Mask& mask)
{
    const int width = canvas.width;
    const int height = canvas.height;
    const double scale = canvas.scale;
    const Anatomy& anatomy = canvas.anatomy;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The outline without webs, blurred: about 0.5 at a straight edge and higher further in, which
    // stands in for the distance from the edge that the palm's dome needs.
    const Mask bodyBlur = canvas.blur(canvas.fill({anatomy.body}), 0.07 * scale);
    const std::vector<Tube>& tubes = anatomy.tubes;
    const double curl = anatomy.curl;
    Surface surface(count);
    Mask& heights = surface.heights;
    Owners& owner = surface.owner;
    Mask &nx = surface.nx, &ny = surface.ny, &creases = surface.creases, &nail = surface.nail, &flush = surface.flush;

    // Per finger: the knuckle's centre, direction and radius.
    struct Knuckle {
        QPointF c, d;
        double r;
    };
    std::vector<Knuckle> knuckles;
    for (std::size_t j = 0; j < 4 && j < tubes.size(); ++j)
        knuckles.push_back({tubes[j].centre(0.02), tubes[j].direction(0), tubes[j].radius(0)});
    // At least 0.55 pixels, so creases do not slip between the pixels of a small picture: at scale
    // 100 it is 0.0055, and from about scale 122 the fixed 0.0045 holds.
    const double lineWidth = std::max(0.55 / scale, 0.0045);
    std::vector<Reach> reaches;
    for (const Tube& tube : tubes)
        reaches.emplace_back(tube);
    // The crease lengths: a fixed function of tube, entry and joint, so each finger's creases
    // differ and stay the same in every picture.
    std::array<std::array<std::array<double, 2>, 4>, 5> halves{};
    for (std::size_t o = 0; o < halves.size(); ++o)
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t j = 0; j < 2; ++j)
                halves[o][k][j] = 0.62 + 0.18 * std::sin(5.0 * o + 11.0 * k + 3.0 * j);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            // The ring of pixels around the hand gets heights too, because shaded takes slopes
            // from the neighbours on both sides; with 0 there, the edge would look like a cliff.
            if (!(mask[p] > 0) && !canvas.nearHand(mask, x, y))
                continue;
            const QPointF at = canvas.centre(x, y);
            const double hx = at.x();
            const double hy = at.y();

            // The palm's dome, falling off towards the knuckles.
            const double a = clamp01((bodyBlur[p] - 0.5) / 0.45);
            // A wide swell centred at (0, 0.55), added to a rounded edge profile. Where bodyBlur
            // is 0.725, a is 0.5 and the edge profile is √0.75, about 0.87 of palmHeight. Past y
            // 0.62 the whole dome sinks, down to 65% at 1.08.
            const double g = std::exp(-((hx / 0.6) * (hx / 0.6) + ((hy - 0.55) / 0.75) * ((hy - 0.55) / 0.75)));
            const double palm = (1 - 0.35 * smoothstep(0.62, 1.08, hy))
                                * (0.04 * g * a + anatomy.palmHeight * std::sqrt(1 - (1 - a) * (1 - a)));
            double w = palm;
            // best holds the plain height of the winner and w the blended one. Ownership compares
            // plain heights, so the blend's extra never decides who owns a pixel, and a tube must
            // rise above the palm to take it.
            double best = palm;
            int owned = -1;
            Tube::Hit hit;

            for (std::size_t i = 0; i < tubes.size(); ++i) {
                if (!reaches[i].contains(hx, hy))
                    continue;
                const Tube& t = tubes[i];
                const Tube::Hit h = t.locate(at);
                if (!(h.e < 1.05))
                    continue;
                const double dome = std::sqrt(1 - std::min(h.e, 1.0) * std::min(h.e, 1.0));
                const double ph0 = t.phalanges[0];
                const double ph1 = t.phalanges[1];
                double d;
                if (t.isThumb) {
                    d = dome * 0.85 * h.radius * (0.42 + 0.48 * smoothstep(0.2 * ph0, ph0 + 0.6 * ph1, h.s));
                } else {
                    // Grows out of the palm behind its base, with a knuckle swelling that grows with the curl.
                    d = dome * (0.85 * h.radius + (0.008 * curl + 0.022) * (1 - smoothstep(0, 0.85 * ph0, h.s)))
                        * (0.75 * smoothstep(-0.55, 0, h.s) + 0.25 * smoothstep(-0.8, -0.5, h.s));
                }
                if (d > 0) {
                    // Heights within 0.03 of each other blend: equal ones of 0.1 give 0.1075, ones
                    // 0.015 apart gain 0.001875, and at 0.03 the gain is 0, so no sharp step shows
                    // where a tube meets its neighbour.
                    const double k = std::max(0.03 - std::abs(w - d), 0.0) / 0.03;
                    w = std::max(w, d) + 0.0075 * k * k;   // a smooth union of the heights
                    if (d > best) {                        // strictly: the earlier tube keeps a tie
                        best = d;
                        owned = static_cast<int>(i);
                        hit = h;
                    }
                }
            }

            double fl = 0;
            for (std::size_t j = 0; j < knuckles.size(); ++j) {
                const Knuckle& k = knuckles[j];
                const double ox = hx - k.c.x();
                const double oy = hy - k.c.y();
                const double along = ox * k.d.x() + oy * k.d.y();
                const double across = ox * k.d.y() - oy * k.d.x();
                // A Gaussian with deviations of 0.75 r across the finger and 0.075 along it: the
                // divisors are twice their squares, 1.125 r² and 0.01125. The distances hold only
                // for a direction of length 1.
                const double bump = gaussian(-across * across / (1.125 * k.r * k.r) - along * along / 0.01125);
                fl += 0.45 * bump;
                // Added whoever owns the pixel, so a knuckle spans finger and palm alike. At full
                // curl it is 0.022 high, 0.018 on the little finger.
                w += (0.006 * curl + (j == 3 ? 0.012 : 0.016)) * bump;
            }

            if (owned >= 0) {
                const Tube& t = tubes[static_cast<std::size_t>(owned)];
                const double s = hit.s, q = hit.q, e = hit.e, r = hit.radius;
                const double last = t.lastArc();

                const QPointF dir = t.direction(s);
                // These slopes go into nx and ny, not into the heights, so they change the
                // lighting while castShadows and the cavity term see the plain surface.
                const double f = std::sqrt(std::max(1 - std::min(e, 1.0) * std::min(e, 1.0), 0.0))
                                 * std::max(0.32 * t.slope(s), -1.1);
                // Fingers away from the middle one tilt sideways, more so when curled.
                const double sideways =
                    t.isThumb ? 0 : (0.22 * curl + 0.1) * t.joints[0].x() / 0.4 * smoothstep(0, 0.2, s);
                // The normal is formed from minus the slope, so subtracting sideways turns a
                // finger at positive x towards positive x, away from the middle one. A base at x
                // 0.2 with full curl gives 0.32 · 0.5 = 0.16.
                nx[p] = static_cast<float>(dir.x() * f - sideways);
                ny[p] = static_cast<float>(dir.y() * f);

                const double p1 = t.pitch[1];
                const double joint1 = t.arc[1];
                const double swelling =
                    t.isThumb ? std::exp(-((s - joint1) / 0.06) * ((s - joint1) / 0.06))
                                    * smoothstep(-0.6, 0.6, q * t.mirror) * 0.008
                              : std::sqrt(std::max(1 - q * q, 0.0)) * std::exp(-((s - joint1) / 0.05) * ((s - joint1) / 0.05))
                                    * (0.01 * p1 + 0.003);
                const double w1 = w + swelling;

                double sum = 0;
                // Works by adding to sum and fl, so both calls must come before either is stored.
                // With growing pitch a joint's lines draw together and, on a finger, grow fainter:
                // pitch 1 leaves 65% of the spacing and 45% of the strength.
                const auto crease = [&](int j, double joint, const Crease* entries, int n) {
                    const double pj = t.pitch[std::min<std::size_t>(j + 1, t.pitch.size() - 1)];
                    const double gain = t.isThumb ? 1 : 1 - 0.55 * pj;
                    const double stretch = 1 - 0.35 * pj;
                    for (int k = 0; k < n; ++k) {
                        // The wave moves a line by at most 0.004: skip entries too far away to show.
                        const double spread = stretch * entries[k].offset * (0.9 * q * q + 1);
                        // The lines bow with q²: at pitch 0 an offset of −0.03 in the middle
                        // becomes −0.057 at the side. gap counts the line widths left after the
                        // wave's swing; it is negative close by, hence the sign test before the
                        // square.
                        const double gap = (std::abs(s - joint - spread) - 0.004) / lineWidth;
                        if (gap > 0 && -gap * gap < negligible)
                            continue;
                        // Tube, entry and joint set the phase, so the lines do not all wave alike.
                        // The swing of 0.004 is the one the skip test above allows for and must
                        // change with it.
                        const double line = joint + spread + 0.004 * std::sin(2.3 * q + (7 * owned + 3 * k + j));
                        const double u = (s - line) / lineWidth;
                        const double half = halves[static_cast<std::size_t>(owned)][static_cast<std::size_t>(k)]
                                                  [static_cast<std::size_t>(j)];
                        // The line fades over the last 0.3 before its half-length, so it ends
                        // short of the finger's side.
                        sum += gain * entries[k].weight * std::exp(-u * u)
                               * (1 - smoothstep(half - 0.3, half, std::abs(q)));
                    }
                    fl += (j == 0 ? 0.35 : 0.25) * std::exp(-((s - joint) / 0.05) * ((s - joint) / 0.05));
                };
                crease(0, t.arc[1], firstJoint.data(), static_cast<int>(firstJoint.size()));
                crease(1, t.arc[2], secondJoint.data(), static_cast<int>(secondJoint.size()));
                creases[p] = static_cast<float>((t.isThumb ? 0.7 : 1) * std::min(sum, 1.0));

                fl += 0.65 * smoothstep(last + t.cap - 0.9 * t.phalanges[2], last + t.cap, s);

                const NailPlace n = nailPlace(t, hit);
                const double nq = n.nq, nu = n.nu;
                const double cuticle = 0.1 * nq * nq;
                // Three edges multiplied: the bowed cuticle, the sides and the tip. Their widths
                // are set in pixels and divided by the scale, so the nail's rim stays equally soft
                // at any size; 1.8 pixels at scale 200 are 0.009 of a palm length.
                const double nailCover = smoothstep(cuticle, cuticle + (1.8 / scale) / n.length, nu)
                                         * smoothstep(1, 1 - (1.62 / scale) / (r * t.nailWidth), std::abs(nq))
                                         * smoothstep(0.96, 0.96 - (0.9 / scale) / t.cap, e);
                nail[p] = static_cast<float>(nailCover);
                const double ridge = (nu - cuticle + 0.06) / 0.05;
                w = w1 - 0.004 * std::min(sum, 1.0) + nailCover * (0.01 * std::sqrt(std::max(1 - nq * nq, 0.0)) + 0.004)
                    + 0.004 * std::exp(-ridge * ridge) * (1 - smoothstep(0.6, 1.1, std::abs(nq)));
            }
            flush[p] = static_cast<float>(fl);
            // In pixels, so that the difference between neighbouring pixels is a slope as it
            // stands: w = 0.1 at scale 200 is 20.
            heights[p] = static_cast<float>(scale * w);
            owner[p] = static_cast<std::int8_t>(owned);
        }
    }
    return surface;
}

// The skin's colours in linear light, the tints as ratios to the skin.
struct Palette {
    Rgb skin, shade, hi;
    Rgb deep, crease, bed, moon, tip;
};

// The flush and crease tints are the skin moved in Lab, 7 and 22 darker with raised chroma, then
// divided by the skin. As factors they work on lit and shaded skin alike.
Palette palette(const HandProfile& profile)
{
    const Rgb skin = linear(profile.skin);
    const Rgb shade = linear(profile.shadow);
    const Rgb hi = linear(profile.highlight);
    const Lab lab(profile.skin);
    const double ch = lab.chroma();
    const double hue = lab.hue();
    const Rgb deep = ratio(linear(Lab::polar(lab.l - 7, 1.35 * ch + 4, hue - 14).colour()), skin);
    const Rgb creaseTint = ratio(linear(Lab::polar(lab.l - 22, 1.25 * ch, hue - 8).colour()), skin);
    const Canvas::NailTones tones = Canvas::nailTones(lab);
    const Rgb bed = ratio(linear(tones.bed), skin);
    const Rgb moon = ratio(linear(tones.moon), skin);
    const Rgb tip = ratio(linear(tones.tip), skin);
    // The order must be that of Palette's fields; they share one type, so a swap would still
    // build.
    return {skin, shade, hi, deep, creaseTint, bed, moon, tip};
}

// Lights the surface and writes premultiplied RGBA bytes; pixels the hand does not reach stay 0.
std::vector<std::uint8_t> shaded(const Canvas& canvas, const Mask& mask, const Surface& surface)
{
    const int width = canvas.width;
    const int height = canvas.height;
    const double scale = canvas.scale;
    const Anatomy& anatomy = canvas.anatomy;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::vector<Tube>& tubes = anatomy.tubes;
    const Mask& heights = surface.heights;
    const Owners& owner = surface.owner;
    const Mask &nx = surface.nx, &ny = surface.ny, &creases = surface.creases, &nail = surface.nail, &flush = surface.flush;
    const Mask heightBlur = canvas.blur(heights, 0.045 * scale);
    const Mask maskBlur = canvas.blur(mask, std::max(0.007 * scale, 1.0));
    const Mask shadows = canvas.castShadows(heights, owner, mask);
    const Palette colours = palette(anatomy.profile);
    const Rgb &skin = colours.skin, &shade = colours.shade, &hi = colours.hi, &deep = colours.deep;
    const Rgb &creaseTint = colours.crease, &bed = colours.bed, &moon = colours.moon, &tip = colours.tip;
    const double wrist = std::max(-canvas.origin.y(), 0.01);

    std::vector<std::uint8_t> bytes(count * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            const double a0 = mask[p];
            if (!(a0 > 0.001))
                continue;
            const double hx = canvas.centre(x, y).x();
            // The forearm fades out towards the top edge, later towards the sides.
            const double vy = ((y + 0.5) / scale) / wrist;
            // At hx = 0 the arm appears between vy 0.3 and 0.95. At hx = 0.42 the same rise needs
            // 0.55 more, 0.85 to 1.5, which gives the fade a curved edge.
            const double alpha = a0 * smootherstep(0.3, 0.95, vy - 0.55 * (hx / 0.42) * (hx / 0.42));
            if (!(alpha > 0.001))
                continue;

            const double gx = (canvas.sample(heights, x + 1, y) - canvas.sample(heights, x - 1, y)) / 2.0 + nx[p];
            const double gy = (canvas.sample(heights, x, y + 1) - canvas.sample(heights, x, y - 1)) / 2.0 + ny[p];
            const double norm = std::sqrt(gx * gx + gy * gy + 1);
            const Vec3 n = {-gx / norm, -gy / norm, 1 / norm};
            // A surface facing the viewer gets (0.70 + 0.3) / 1.3, about 0.77. Light reaches past
            // the side-on position and ends at a dot product of −0.3.
            const double lit = (n.x * light.x + n.y * light.y + n.z * light.z + 0.3) / 1.3;
            const double e = clamp01(lit);
            const double flat = std::max(e, 0.72);
            const double nailCover = nail[p];
            const double lighting = e + (flat - e) * 0.45 * nailCover;   // nails are lit flatter
            // Two narrow steps make three flat tones: shade below 0.4, skin between 0.46 and 0.86,
            // highlight from 0.9. Skin facing the viewer, at 0.77, takes the plain skin colour.
            const double b1 = smoothstep(0.4, 0.46, lighting);
            const double b2 = smoothstep(0.86, 0.9, lighting);

            // Flushes from joints, knuckles and the tip add up, so the sum is capped; the tint
            // goes at most 0.36 of the way to deep.
            const double fl = 0.45 * std::min(static_cast<double>(flush[p]), 0.8);
            const double g = 0.35 * smoothstep(0.45, 0.6, creases[p]);
            Rgb tint{};
            for (std::size_t c = 0; c < 3; ++c) {
                tint[c] = 1 + (deep[c] - 1) * fl;
                tint[c] += (creaseTint[c] - tint[c]) * g;
            }

            double streak = 0;
            double exponent = 22;
            double shine = 0;
            const int o = owner[p];
            if (nailCover > 0 && o >= 0) {
                const Tube& t = tubes[static_cast<std::size_t>(o)];
                // Located again rather than kept per pixel: only nail pixels need it.
                const Tube::Hit hit = t.locate(canvas.centre(x, y));
                const NailPlace place = nailPlace(t, hit);
                const double nu = place.nu, nq = place.nq;
                const double moonShare = 0.5 * (1 - smoothstep(0.05, 0.28, nu));
                const double tipShare = 0.75 * smoothstep(0.84, 0.95, hit.e);
                const double cuticle = (nu - 0.1 * nq * nq) / 0.06;
                const double cut = 0.35 * std::exp(-cuticle * cuticle) * (1 - smoothstep(0.7, 1.05, std::abs(nq)));
                for (std::size_t c = 0; c < 3; ++c) {
                    const double base = bed[c] + (moon[c] - bed[c]) * moonShare;
                    const double nailTint = base + (tip[c] - base) * tipShare;
                    tint[c] += (nailTint - tint[c]) * nailCover;
                    // The cuticle line goes on after the nail's tint, or the nail would cover it.
                    tint[c] += (creaseTint[c] - tint[c]) * cut;
                }
                // The light is fixed, so the reflection keeps to one side whatever the hand: q unmirrored.
                const double side = (hit.q / t.nailWidth + 0.35) / 0.22;
                streak = std::exp(-side * side) * smoothstep(0.1, 0.35, nu) * (1 - smoothstep(0.65, 0.9, nu)) * nailCover;
                exponent = 22 + 18 * nailCover;
                shine = nailCover;
            }

            const double ns = 0.85 * smoothstep(0.45, 0.55, streak);
            // How far the pixel lies below the mean height around it; higher ground counts as 0.
            // At scale 200, 4 pixels below give 0.35, and ao is then about 0.11.
            const double cavity = 0.35 * std::max(static_cast<double>(heightBlur[p]) - heights[p], 0.0) / (0.02 * scale);
            const double ao = 0.7 * smoothstep(0.3, 0.5, cavity);
            const double cs = 0.6 * smoothstep(0.35, 0.5, shadows[p]);
            const double facing = std::max(n.x * halfway.x + n.y * halfway.y + n.z * halfway.z, 0.0);
            const double sp = shine > 0 ? 0.9 * smoothstep(0.35, 0.45, shine * std::pow(facing, exponent)) : 0;
            // Near a straight edge maskBlur is about 0.5, which gives the full rim; it is gone
            // where the blur reaches 0.8.
            const double rim = 1 - smoothstep(0.66, 0.8, maskBlur[p]);

            std::uint8_t* out = bytes.data() + p * 4;
            // The order of the layers matters: the tint multiplies the lit tone, occlusion and
            // cast shadow dim the nail's streak, the small highlight lies over the shadows, and
            // the rim comes last so that the outline stays unbroken.
            for (std::size_t c = 0; c < 3; ++c) {
                double base = shade[c] + (skin[c] - shade[c]) * b1;
                base += (skin[c] + 0.45 * (hi[c] - skin[c]) - base) * b2;
                double v = base * tint[c];
                v += (white[c] - v) * ns;
                v += (shade[c] - v) * ao;
                v += (shade[c] - v) * cs;
                v += (white[c] - v) * sp;
                v += (0.38 * shade[c] - v) * rim;
                // Capped at 1 after encoding too, so rounding never lifts a channel above alpha.
                const double encoded = std::min(Shading::encode(clamp01(v)), 1.0);
                // Colour is encoded first and multiplied by alpha after, as Qt's premultiplied
                // format has it. toByte cuts off, so the added 0.5 rounds: alpha 0.5 and encoded
                // 0.8 give 102, beside an alpha byte of 128.
                out[c] = toByte(alpha * encoded * 255 + 0.5);
            }
            out[3] = toByte(alpha * 255 + 0.5);
        }
    }
    return bytes;
}

}   // namespace

Canvas::NailTones Canvas::nailTones(const Lab& skin)
{
    const double l = skin.l;
    const double ch = skin.chroma();
    const double h = skin.hue();
    // Skin of lightness 70 gives 76.6, so the bed is 76.6, the moon 84.6 and the tip 92.6. At 90
    // it gives 95 and the caps hold: 88, 92 and 93, still in that order.
    const double lighter = l + std::max(80 - l, 0.0) * 0.16 + 5;
    return {Lab::polar(std::min(lighter, 88.0), 0.82 * ch + 3, std::max(h - 8, 36.0)).colour(),
            Lab::polar(std::min(lighter + 8, 92.0), 0.5 * ch + 2, h + 4).colour(),
            Lab::polar(std::min(lighter + 16, 93.0), std::max(0.4 * ch, 6.0), std::max(h, 66.0)).colour()};
}

QImage Canvas::paint() const
{
    if (width <= 0 || height <= 0)
        return {};
    // The silhouette takes the palm with its webs, while the dome in buildSurface takes the
    // outline without them.
    std::vector<std::vector<QPointF>> silhouette = {anatomy.palm};
    for (const Tube& tube : anatomy.tubes)
        silhouette.push_back(tube.outline(0.015));
    const Mask mask = fill(silhouette);
    const Surface surface = buildSurface(*this, mask);
    return HandCutout::image(shaded(*this, mask, surface), width, height).value_or(QImage());
}
