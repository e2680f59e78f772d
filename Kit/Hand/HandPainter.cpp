/*
 * Turns a hand profile into pictures in three steps: limit it to plausible values, blend it into
 * the natural proportions, then draw the result in a frame sized for it. A photo is first measured
 * into a profile and then takes the same path. A series of stages uses one drawing profile and one
 * frame for every curl; its threads only read these two, so they need no lock.
 */
#include "Kit/Hand/HandPainter.h"

#include "Kit/Hand/Anatomy.h"
#include "Kit/Hand/Canvas.h"
#include "Kit/Hand/Frame.h"
#include "Kit/Hand/Shading.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace HandPainter {

namespace {

using Finger = HandProfile::Finger;

// a / b for a measured length a against a reference b; 1 where that ratio means nothing.
double guarded(double a, double b)
{
    return std::isfinite(a) && a > 0 && b > 0 ? a / b : 1;
}

// A shift that is not finite is no shift.
double shift(double raw, double bound)
{
    return std::isfinite(raw) ? std::clamp(raw, -bound, bound) : 0;
}

double phalanx(const std::vector<double>& phalanges, std::size_t k)
{
    // NAN for a missing phalanx makes guarded() return 1, so that joint keeps its natural share.
    return k < phalanges.size() ? phalanges[k] : NAN;
}

QImage paint(const HandProfile& drawing, const Frame& frame, double curl)
{
    const Anatomy anatomy(drawing, curl);
    // The vertical offset is the anatomy's bottom minus (height - 2) / scale. It is worked out for
    // each picture because the anatomy depends on the curl, while a series keeps one frame.
    const Canvas canvas{anatomy, frame.width, frame.height, frame.scale,
                        QPointF(frame.left, (2.0 - frame.height) / frame.scale + anatomy.bottom())};
    return canvas.paint();
}

}   // namespace

const HandProfile& natural()
{
    static const HandProfile profile = [] {
        const HandProfile& s = HandProfile::standard();
        HandProfile n;
        n.skin = s.skin;
        std::tie(n.shadow, n.highlight) = HandProfile::tones(s.skin);
        n.palmLength = 0;
        n.palmWidth = 0.88;
        n.index = {0.965, {0.405, 0.245, 0.205}, 0.215};
        n.middle = {1.0, {0.445, 0.275, 0.21}, 0.222};
        n.ring = {0.955, {0.42, 0.265, 0.205}, 0.207};
        n.little = {0.875, {0.32, 0.2, 0.185}, 0.182};
        n.thumb = {0.2, 0.25, 44.0, {0.46, 0.33, 0.3}, 0.26};
        return n;
    }();
    return profile;
}

HandProfile proportions(const HandProfile& p)
{
    const HandProfile& s = HandProfile::standard();
    const HandProfile& n = natural();
    const std::array<Finger, 4> pf = p.fingers();
    const std::array<Finger, 4> sf = s.fingers();
    const std::array<Finger, 4> nf = n.fingers();

    std::array<double, 4> r{};
    for (std::size_t j = 0; j < 4; ++j)
        r[j] = guarded(pf[j].length(), sf[j].length());
    const double mean = (r[0] + r[1] + r[2] + r[3]) / 4;
    // The exponent damps the overall finger length before the limit applies: a mean of 1.2 gives
    // about 1.056, while 1.6 would give 1.15 and stops at 1.07.
    const double lengthScale = Shading::limit(std::pow(mean, 0.3), 2 - 1.07, 1.07);
    const double pwr = guarded(p.palmWidth, s.palmWidth);
    const double widthScale = lengthScale * Shading::limit(std::pow(pwr / mean, 0.6), 0.9, 1.1);
    // Dividing by the palm's ratio leaves only how a width departs from the palm: a finger 1.2
    // times the standard on a palm 1.2 times the standard gives a factor of 1.
    const auto widthFactor = [pwr](double measured, double standard) {
        return Shading::limit(std::pow(guarded(measured, standard) / pwr, 0.4), 0.9, 1.1);
    };

    HandProfile q = n;
    q.side = p.side;
    q.skin = p.skin;
    q.shadow = p.shadow;
    q.highlight = p.highlight;
    q.palmLength = p.palmLength;
    q.palmWidth = 0.88 * widthScale;

    std::array<Finger, 4> qf{};
    for (std::size_t j = 0; j < 4; ++j) {
        const double fs = Shading::limit(std::pow(r[j] / mean, 0.7), 0.9, 1.1);
        const double nSum = nf[j].length();
        const double pLength = std::max(pf[j].length(), 1e-6);
        const double sLength = sf[j].length();
        std::array<double, 3> w{};
        for (std::size_t k = 0; k < 3; ++k) {
            const double share = phalanx(pf[j].phalanges, k) / pLength;
            w[k] = nf[j].phalanges[k] / nSum
                   * Shading::limit(std::pow(guarded(share, sf[j].phalanges[k] / sLength), 0.5), 0.88, 1.12);
        }
        const double wSum = w[0] + w[1] + w[2];
        qf[j].phalanges.resize(3);
        // Dividing by the weights' sum makes the three add up to lengthScale * nSum * fs, so
        // measured shares move length between joints without changing the finger's total.
        for (std::size_t k = 0; k < 3; ++k)
            qf[j].phalanges[k] = lengthScale * nSum * fs * w[k] / wSum;
        // The middle knuckle stays at 1.0 because it ends the unit of length. The others follow
        // half the measured difference: an index knuckle at 1.1 against 1.01 gives 0.045, cut to
        // 0.04, and 0.965 + 0.04 is capped at 1.0.
        qf[j].knuckle = j == 1 ? 1.0 : std::min(nf[j].knuckle + shift((pf[j].knuckle - sf[j].knuckle) * 0.5, 0.04), 1.0);
        qf[j].width = nf[j].width * widthScale * widthFactor(pf[j].width, sf[j].width);
    }
    q.index = qf[0];
    q.middle = qf[1];
    q.ring = qf[2];
    q.little = qf[3];

    const double tr = guarded(p.thumb.length(), s.thumb.length());
    const double ts = Shading::limit(std::pow(tr / mean, 0.5), 0.9, 1.1);
    for (double& v : q.thumb.phalanges)
        v *= lengthScale * ts;
    q.thumb.width = n.thumb.width * lengthScale * widthFactor(p.thumb.width, s.thumb.width);
    q.thumb.along = n.thumb.along + shift((p.thumb.along - s.thumb.along) * 0.3, 0.04);
    // The base joint is compared as a share of the palm's width, so a broad palm alone does not
    // count as a thumb set further out.
    q.thumb.out = n.thumb.out * widthScale
                  + shift(0.88 * (p.thumb.out / p.palmWidth - s.thumb.out / s.palmWidth) * 0.25, 0.03);
    q.thumb.angle = n.thumb.angle + shift((p.thumb.angle - s.thumb.angle) * 0.35, 6);
    return q;
}

PaintedHand paint(const QImage& image, const std::optional<HandGuide::Pose>& hint, const Platform::Vision& vision)
{
    HandProfile measured = HandProfile::measure(image, hint, vision);
    QImage picture = render(measured, tileHeight, tileCurl);
    // The profile goes back as measured; render() limits only its own copy.
    return {std::move(picture), std::move(measured)};
}

QImage render(const HandProfile& profile, int height, double curl)
{
    const HandProfile drawing = proportions(profile.clamped());
    const Frame frame(drawing, std::max(height, minHeight));
    return paint(drawing, frame, curl);
}

std::vector<QImage> stages(const HandProfile& profile, int height, int count)
{
    const HandProfile drawing = proportions(profile.clamped());
    const Frame frame(drawing, std::max(height, minHeight));
    // At least two stages keep the divisor n - 1 above zero; six give curls of 0, 0.2, 0.4, 0.6,
    // 0.8 and 1.
    const int n = std::max(count, 2);
    std::vector<QImage> slots(static_cast<std::size_t>(n));
    // A parallel loop: each worker takes the next stage until none is left and writes only that
    // stage's slot. The calling thread works too, so a call from a pool thread cannot starve, and
    // the joins order every write before the slots are read.
    std::atomic<int> next = 0;
    const auto work = [&] {
        for (int i = next++; i < n; i = next++)
            slots[static_cast<std::size_t>(i)] = paint(drawing, frame, static_cast<double>(i) / (n - 1));
    };
    // One fewer than the threads wanted, as the caller works too; an unknown core count of 0 is
    // taken as 1, which leaves no helpers.
    const int helpers = std::min(n, static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u))) - 1;
    {
        std::vector<std::jthread> workers;
        for (int k = 0; k < helpers; ++k)
            workers.emplace_back(work);
        work();
    }
    return slots;
}

}   // namespace HandPainter
