// Measuring a hand on a photo: lengths from the distances between joints, widths from how far the
// cut-out reaches sideways from a bone, the skin from photo pixels sampled along the bones.

#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandGuide.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/Lab.h"

#include <QImage>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace {

using HandGuide::Joint;
using Bytes = std::vector<std::uint8_t>;

constexpr double shortestPalm = 4;     // pixels; a palm must be longer
constexpr double shortestBone = 1;     // pixels; a direction needs a longer bone
constexpr double edgeStep = 0.5;       // pixels
constexpr double longestSearch = 0.25;     // of the palm length
constexpr double lonelySpacing = 0.4;      // knuckle spacing without neighbours, of the palm length
constexpr double spacingShare = 0.6;       // of the knuckle spacing a finger's search may use
constexpr std::uint8_t handAlpha = 128;    // cut-out alpha above which a pixel is hand
constexpr std::uint8_t sampleAlpha = 201;  // cut-out alpha required under a colour sample
constexpr double photoAlpha = 0.8;         // photo alpha a colour sample must exceed
constexpr std::size_t fewestSamples = 5;
constexpr double lightnessPercentile = 0.65;
constexpr std::array<double, 3> alongBone{0.35, 0.5, 0.65};
constexpr std::array<double, 3> towardsKnuckle{0.35, 0.55, 0.75};
constexpr std::array<double, 2> scanDirections{-1, 1};

constexpr std::array<std::array<Joint, 4>, 4> fingerJoints{{
    {Joint::indexMCP, Joint::indexPIP, Joint::indexDIP, Joint::indexTip},
    {Joint::middleMCP, Joint::middlePIP, Joint::middleDIP, Joint::middleTip},
    {Joint::ringMCP, Joint::ringPIP, Joint::ringDIP, Joint::ringTip},
    {Joint::littleMCP, Joint::littlePIP, Joint::littleDIP, Joint::littleTip},
}};

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double length(QPointF a)
{
    return std::hypot(a.x(), a.y());
}

// Pixel bytes with the photo's size; positions have their origin at the lower left.
struct Pixels {
    // Borrowed from Measure. It is null when there is no cut-out, and alpha() does not check it,
    // so opaque() has to come first.
    const Bytes* bytes = nullptr;
    int width = 0;
    int height = 0;

    // The byte offset of a position's pixel; none outside the picture. Integer parts truncate
    // toward zero, so -0.5 still reads column 0; the range is checked first, so that no value
    // outside an int (or not a number) is ever converted.
    [[nodiscard]] std::optional<std::size_t> offset(QPointF p) const
    {
        if (!(p.x() > -1 && p.x() < width && p.y() > -1 && p.y() < height))
            return std::nullopt;
        const int column = static_cast<int>(p.x());
        // Rows are stored top first while y counts from the bottom: in a picture 100 high, y = 0.5
        // reads row 99 and y = 99.7 reads row 0.
        const int row = (height - 1) - static_cast<int>(p.y());
        return 4 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column));
    }
    [[nodiscard]] std::optional<std::uint8_t> alpha(QPointF p) const
    {
        const auto at = offset(p);
        if (!at)
            return std::nullopt;
        return (*bytes)[*at + 3];
    }
};

// Measures one pose on one photo. Positions are pixels from the lower left corner; finger, thumb
// and palm sizes are divided by the palm length, wrist to middle knuckle, so they do not depend on
// the photo's scale. A size that cannot be measured keeps the standard hand's value. The pose is
// held by reference and must outlive the object.
class Measure {
public:
    Measure(const HandGuide::Pose& pose, const QImage& photo, const std::optional<QImage>& lifted)
        : m_pose(pose), m_width(photo.width()), m_height(photo.height())
    {
        m_photoBytes = HandCutout::rgba(photo);
        // One byte offset serves both pictures, so a cut-out of another size is ignored, as if
        // there were none.
        if (lifted && lifted->size() == photo.size())
            m_cutBytes = HandCutout::rgba(*lifted);
    }

    [[nodiscard]] HandProfile profile() const;

private:
    [[nodiscard]] std::optional<QPointF> px(Joint joint) const
    {
        const auto p = m_pose.point(joint);
        if (!p)
            return std::nullopt;
        return QPointF(p->x() * m_width, p->y() * m_height);
    }
    [[nodiscard]] Pixels cut() const { return {m_cutBytes ? &*m_cutBytes : nullptr, m_width, m_height}; }
    [[nodiscard]] std::optional<bool> opaque(QPointF p) const
    {
        if (!m_cutBytes)
            return std::nullopt;
        // A point off the picture is false; none means no cut-out. Callers compare with true,
        // which refuses both.
        const auto a = cut().alpha(p);
        return a && *a > handAlpha;
    }
    // The distance to the cut-out's edge (or the picture's), in steps of half a pixel; none when
    // the hand reaches the limit.
    [[nodiscard]] std::optional<double> edge(QPointF start, QPointF direction, double limit) const
    {
        // The direction must have length 1 for s to be in pixels. Each step is taken before its
        // test, so the smallest result is 0.5, and with a limit of 10 the last test is at 10.
        for (double s = 0; s < limit;) {
            s += edgeStep;
            const auto a = cut().alpha(start + s * direction);
            if (!a || *a <= handAlpha)
                return s;
        }
        return std::nullopt;
    }
    // The two sideways searches from `at`: both edges their sum, one twice it.
    [[nodiscard]] std::optional<double> sideways(QPointF at, QPointF across, double limit) const
    {
        std::vector<double> found;
        for (double scan : scanDirections)
            if (const auto e = edge(at, scan * across, limit))
                found.push_back(*e);
        if (found.size() == 2)
            return found[0] + found[1];
        // One side finds no edge when, for example, a neighbouring finger touches; a hit at 6.5 on
        // the free side alone gives 13.
        if (found.size() == 1)
            return 2 * found[0];
        return std::nullopt;
    }
    [[nodiscard]] std::optional<double> width(QPointF at, QPointF along, double limit) const
    {
        // Starting off the hand, the search could report an edge at once and a width near zero.
        if (opaque(at) != true)
            return std::nullopt;
        return sideways(at, QPointF(-along.y(), along.x()), limit);
    }
    [[nodiscard]] std::optional<HandProfile::Side> side() const;
    [[nodiscard]] HandProfile::Colour skin(QPointF wristAt, const std::array<std::optional<QPointF>, 4>& knuckles) const;

    const HandGuide::Pose& m_pose;
    int m_width;
    int m_height;
    std::optional<Bytes> m_photoBytes;
    std::optional<Bytes> m_cutBytes;
};

std::optional<HandProfile::Side> Measure::side() const
{
    // The layout in the photo outranks the reported chirality. Reading thumb-left as a right hand
    // presumes that the back of the hand is shown.
    if (const auto left = HandGuide::thumbOnLeft(m_pose))
        return *left ? HandProfile::Side::right : HandProfile::Side::left;
    if (m_pose.chirality)
        return *m_pose.chirality == HandGuide::Chirality::left ? HandProfile::Side::left : HandProfile::Side::right;
    return std::nullopt;
}

HandProfile::Colour Measure::skin(QPointF wristAt, const std::array<std::optional<QPointF>, 4>& knuckles) const
{
    const HandProfile::Colour standard = HandProfile::standard().skin;
    if (!m_photoBytes)
        return standard;
    std::vector<QPointF> points;
    for (const auto& chain : HandCutout::bones()) {
        std::vector<QPointF> usable;
        for (Joint joint : chain)
            if (const auto p = px(joint))
                usable.push_back(*p);
        // Missing joints were skipped above, so a bone may span a gap. With all joints usable this
        // gives 5 × 4 × 3 = 60 points, and the knuckle lines below add 12 across the palm area.
        for (std::size_t i = 1; i < usable.size(); ++i)
            for (double t : alongBone)
                points.push_back(usable[i - 1] + (usable[i] - usable[i - 1]) * t);
    }
    for (const auto& knuckle : knuckles)
        if (knuckle)
            for (double t : towardsKnuckle)
                points.push_back(wristAt + (*knuckle - wristAt) * t);

    const Pixels photo{&*m_photoBytes, m_width, m_height};
    std::vector<double> lightness, a, b;
    for (const QPointF& p : points) {
        const auto at = photo.offset(p);
        if (!at)
            continue;
        if (m_cutBytes && (*m_cutBytes)[*at + 3] < sampleAlpha)
            continue;
        const std::uint8_t* pixel = m_photoBytes->data() + *at;
        const double alpha = pixel[3] / 255.0;
        // Colours are premultiplied, so they are divided by alpha below: 180 at alpha 230 is 0.78,
        // not 0.71. Requiring more than 0.8 also keeps the divisor away from zero.
        if (!(alpha > photoAlpha))
            continue;
        const Lab lab(HandProfile::Colour{pixel[0] / 255.0 / alpha, pixel[1] / 255.0 / alpha, pixel[2] / 255.0 / alpha});
        lightness.push_back(lab.l);
        a.push_back(lab.a);
        b.push_back(lab.b);
    }
    if (lightness.size() < fewestSamples)
        return standard;
    // Medians keep a few outliers, such as a nail or a ring, from shifting the hue; lightness is
    // taken somewhat above the middle, at 0.65.
    return Lab(HandProfile::percentile(lightness, lightnessPercentile), HandCutout::median(a), HandCutout::median(b)).colour();
}

HandProfile Measure::profile() const
{
    const HandProfile& standard = HandProfile::standard();
    const auto hand = side();

    const auto wristAt = px(Joint::wrist);
    const auto middleAt = px(Joint::middleMCP);
    const double palm = wristAt && middleAt ? length(*middleAt - *wristAt) : 0;
    // The sizes below are divided by palm, so a missing joint (palm 0) or a tiny hand ends here,
    // keeping only the side. Past this point both wristAt and middleAt hold values.
    if (!(palm > shortestPalm)) {
        HandProfile result = standard;
        result.side = hand;
        return result;
    }
    // Unit vector from wrist to middle knuckle; with n it forms the hand's own axes, so a tilted
    // hand measures like an upright one.
    const QPointF u = (*middleAt - *wristAt) / palm;

    // Across the palm, towards the thumb.
    std::optional<QPointF> reference;
    const auto indexAt = px(Joint::indexMCP), littleAt = px(Joint::littleMCP), thumbBase = px(Joint::thumbCMC);
    if (indexAt && littleAt)
        reference = *indexAt - *littleAt;
    else if (thumbBase)
        reference = *thumbBase - *wristAt;
    QPointF n(-u.y(), u.x());
    // The sign of the cross product tells on which side of u the thumb lies. With u = (0, 1) and
    // reference (30, 0), 0 < 30 turns n from (-1, 0) to (1, 0). Without a reference n stays left
    // of u.
    if (reference && u.x() * reference->y() < u.y() * reference->x())
        n = QPointF(u.y(), -u.x());

    std::array<std::optional<QPointF>, 4> knuckles;
    for (std::size_t i = 0; i < knuckles.size(); ++i)
        knuckles[i] = px(fingerJoints[i][0]);

    std::array<HandProfile::Finger, 4> fingers = standard.fingers();
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        HandProfile::Finger& f = fingers[i];
        std::array<std::optional<QPointF>, 4> at;
        for (std::size_t k = 0; k < at.size(); ++k)
            at[k] = px(fingerJoints[i][k]);
        f.phalanges.resize(3, 0);
        for (std::size_t k = 0; k < 3; ++k)
            if (at[k] && at[k + 1])
                f.phalanges[k] = length(*at[k + 1] - *at[k]) / palm;
        if (!at[0])
            continue;
        const QPointF knuckle = *at[0];
        if (at[1]) {
            const double s = length(*at[1] - knuckle);
            if (s > shortestBone) {
                std::optional<double> spacing;
                for (std::size_t j : {i - 1, i + 1})   // i - 1 wraps round past the index finger
                    if (j < knuckles.size() && knuckles[j]) {
                        const double d = length(*knuckles[j] - knuckle);
                        spacing = spacing ? std::min(*spacing, d) : d;
                    }
                // The search should stop before it crosses into the next finger: at a palm of 100
                // and a nearest knuckle 25 away the limit is min(15, 25) = 15; without neighbours
                // it is min(24, 25) = 24.
                const double limit = std::min(spacingShare * spacing.value_or(lonelySpacing * palm), longestSearch * palm);
                if (const auto w = width((knuckle + *at[1]) / 2, (*at[1] - knuckle) / s, limit))
                    f.width = *w / palm;
            }
        }
        // How far the knuckle lies up the palm axis; the middle finger gives 1, as u runs through
        // its knuckle.
        f.knuckle = dot(knuckle - *wristAt, u) / palm;
    }

    double palmWidth = standard.palmWidth;
    if (knuckles[0] && knuckles[3]) {
        const double span = length(*knuckles[0] - *knuckles[3]);
        if (span > shortestBone) {
            const QPointF d = (*knuckles[0] - *knuckles[3]) / span;
            // Half the finger's width stands in when an edge cannot be found, so the finger widths
            // have to be settled first.
            double indexEdge = palm * fingers[0].width * 0.5;
            double littleEdge = palm * fingers[3].width * 0.5;
            if (opaque(*knuckles[0]) == true)
                indexEdge = edge(*knuckles[0], d, longestSearch * palm).value_or(indexEdge);
            if (opaque(*knuckles[3]) == true)
                littleEdge = edge(*knuckles[3], -d, longestSearch * palm).value_or(littleEdge);
            palmWidth = (span + indexEdge + littleEdge) / palm;
        }
    }

    HandProfile::Thumb thumb = standard.thumb;
    thumb.phalanges.resize(3, 0);
    const std::array<std::optional<QPointF>, 4> thumbAt{thumbBase, px(Joint::thumbMP), px(Joint::thumbIP), px(Joint::thumbTip)};
    if (thumbBase) {
        // The thumb's base in the hand's axes: along towards the fingers, out towards the thumb
        // side, for either hand.
        thumb.along = dot(*thumbBase - *wristAt, u) / palm;
        thumb.out = dot(*thumbBase - *wristAt, n) / palm;
    }
    for (std::size_t k = 0; k < 3; ++k)
        if (thumbAt[k] && thumbAt[k + 1])
            thumb.phalanges[k] = length(*thumbAt[k + 1] - *thumbAt[k]) / palm;
    if (thumbBase && thumbAt[2]) {
        const QPointF e = *thumbAt[2] - *thumbBase;
        const double x = dot(e, u), y = dot(e, n);
        // The angle runs from the base straight to thumbIP, past the joint between them: 0 points
        // along the fingers, 90 straight out to the side, and 30 along with 30 out gives 45.
        if (std::hypot(x, y) > shortestBone)
            thumb.angle = std::atan2(y, x) * 180 / std::numbers::pi;
    }
    if (thumbAt[1] && thumbAt[2]) {
        const QPointF middle = *thumbAt[1], last = *thumbAt[2];
        const double s = length(last - middle);
        // The width is read halfway along this bone. No knuckle spacing limits the search here,
        // only the palm share.
        const QPointF m = (middle + last) / 2;
        if (s > shortestBone && opaque(m) == true) {
            const QPointF across = QPointF(-(last.y() - middle.y()), last.x() - middle.x()) / s;
            if (const auto w = sideways(m, across, longestSearch * palm))
                thumb.width = *w / palm;
        }
    }

    return HandProfile(hand, skin(*wristAt, knuckles), palm, palmWidth, fingers[0], fingers[1], fingers[2], fingers[3],
                       thumb)
        .clamped();
}

}   // namespace

HandProfile HandProfile::measure(const QImage& photo, const std::optional<HandGuide::Pose>& hint,
                                 const Platform::Vision& vision)
{
    std::optional<HandGuide::Pose> pose = HandCutout::detect(photo, vision);
    if (!pose)
        pose = hint;
    // A detected pose that is incomplete is not replaced by the hint: the photo shows another hand.
    if (!pose || !HandCutout::complete(*pose))
        throw HandCutout::Failure(HandCutout::Failure::Case::noHand);
    // lift() may give none; the lengths are then still measured, while finger and thumb widths
    // stay standard.
    return measure(*pose, photo, HandCutout::lift(photo, *pose, vision));
}

HandProfile HandProfile::measure(const HandGuide::Pose& pose, const QImage& photo, const std::optional<QImage>& lifted)
{
    // Completeness is not checked here: sizes whose joints the pose lacks fall back to the
    // standard values.
    return Measure(pose, photo, lifted).profile();
}
