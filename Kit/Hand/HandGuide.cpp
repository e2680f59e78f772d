/*
 * Turns a detected hand into measurements in image heights and picks one piece of advice from
 * them. A pose keeps its joints as given, and point() decides which of them count, so the
 * measurements, the bounding box and the edge test drop a weak or broken joint alike. Distances
 * and angles go through square(), because raw x is a share of the width and raw y a share of the
 * height. advise() compares the results with the header's limits in a fixed order and returns at
 * the first that applies.
 */
#include "Kit/Hand/HandGuide.h"

#include <cmath>
#include <numbers>

namespace HandGuide {

namespace {

double hypot(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Square-coordinate distance between two usable joints of one pose.
std::optional<double> distance(const Pose& pose, Joint a, Joint b)
{
    // Both points are in image heights, so a horizontal and a vertical gap weigh the same: at
    // aspect 0.75, an x difference of 0.4 counts as 0.3.
    const auto p = pose.square(a);
    const auto q = pose.square(b);
    if (!p || !q)
        return std::nullopt;
    return hypot(*p, *q);
}

}   // namespace

const std::array<Joint, jointCount>& allJoints()
{
    static const std::array<Joint, jointCount> joints = [] {
        std::array<Joint, jointCount> all{};
        // The cast relies on the enumerators running from 0 without gaps and on jointCount
        // matching them.
        for (int i = 0; i < jointCount; ++i)
            all[static_cast<std::size_t>(i)] = static_cast<Joint>(i);
        return all;
    }();
    return joints;
}

std::string_view name(Joint joint)
{
    // Looked up by enum value, so the order here must follow the declaration of Joint.
    static constexpr std::array<std::string_view, jointCount> names{
        "wrist", "thumbCMC", "thumbMP", "thumbIP", "thumbTip",
        "indexMCP", "indexPIP", "indexDIP", "indexTip",
        "middleMCP", "middlePIP", "middleDIP", "middleTip",
        "ringMCP", "ringPIP", "ringDIP", "ringTip",
        "littleMCP", "littlePIP", "littleDIP", "littleTip",
    };
    return names[static_cast<std::size_t>(joint)];
}

Pose::Pose(std::map<Joint, QPointF> joints, std::map<Joint, float> confidences, std::optional<Chirality> chirality,
           double aspect)
    : joints(std::move(joints)), confidences(std::move(confidences)), chirality(chirality), aspect(aspect)
{
}

Pose::Pose(const Platform::Vision::HandObservation& observation, double aspect) : aspect(aspect)
{
    for (Joint joint : allJoints()) {
        const auto& point = observation.points[static_cast<std::size_t>(joint)];
        if (!point)
            continue;
        joints[joint] = point->location;
        confidences[joint] = point->confidence;
    }
    using Observed = Platform::Vision::HandObservation::Chirality;
    if (observation.chirality == Observed::left)
        chirality = Chirality::left;
    else if (observation.chirality == Observed::right)
        chirality = Chirality::right;
}

std::optional<Pose> Pose::largest(const std::vector<Platform::Vision::HandObservation>& observations, double aspect)
{
    std::optional<Pose> best;
    double bestLength = 0;
    for (const auto& observation : observations) {
        Pose pose(observation, aspect);
        const double length = pose.length().value_or(0);
        // Testing best first lets a hand of length 0 through, so a non-empty list always yields a
        // pose.
        if (!best || length > bestLength) {
            bestLength = length;
            best = std::move(pose);
        }
    }
    return best;
}

std::optional<QPointF> Pose::point(Joint joint) const
{
    const auto found = joints.find(joint);
    // A coordinate that is infinite or not a number would spread into the distances and
    // comparisons built on it, so such a joint counts as missing.
    if (found == joints.end() || !std::isfinite(found->second.x()) || !std::isfinite(found->second.y()))
        return std::nullopt;
    const auto confidence = confidences.find(joint);
    // Written so that a confidence that is not a number counts as too low.
    if (confidence != confidences.end() && !(confidence->second >= minConfidence))
        return std::nullopt;
    return found->second;
}

std::optional<QPointF> Pose::square(Joint joint) const
{
    const auto p = point(joint);
    if (!p)
        return std::nullopt;
    return QPointF(p->x() * aspect, p->y());
}

std::map<Joint, QPointF> Pose::confident() const
{
    std::map<Joint, QPointF> usable;
    for (const auto& [joint, location] : joints)
        if (point(joint))
            usable.emplace(joint, location);
    return usable;
}

std::optional<QRectF> Pose::bounds() const
{
    std::optional<QRectF> box;
    for (const auto& [joint, p] : confident()) {
        if (!box) {
            box = QRectF(p, QSizeF(0, 0));
            continue;
        }
        // y grows upwards here while QRectF calls its smaller y the top, hence top() feeds bottom.
        // A single usable point leaves a box of zero area.
        const double left = std::min(box->left(), p.x());
        const double bottom = std::min(box->top(), p.y());
        const double right = std::max(box->left() + box->width(), p.x());
        const double top = std::max(box->top() + box->height(), p.y());
        box = QRectF(left, bottom, right - left, top - bottom);
    }
    return box;
}

std::optional<double> Pose::length() const
{
    if (!point(Joint::wrist))
        return std::nullopt;
    // The middle tip may be missing while its knuckle is seen; the length is then estimated, for
    // example 0.2 from wrist to knuckle gives 0.42.
    if (const auto tip = distance(*this, Joint::wrist, Joint::middleTip))
        return tip;
    if (const auto knuckle = distance(*this, Joint::wrist, Joint::middleMCP))
        return 2.1 * *knuckle;
    return std::nullopt;
}

Pose Pose::mirrored() const
{
    Pose flipped = *this;
    for (auto& [joint, p] : flipped.joints)
        p.setX(1 - p.x());
    return flipped;
}

std::optional<double> tilt(const Pose& pose)
{
    const auto wrist = pose.square(Joint::wrist);
    const auto knuckle = pose.square(Joint::middleMCP);
    if (!wrist || !knuckle)
        return std::nullopt;
    const double dx = knuckle->x() - wrist->x();
    const double dy = knuckle->y() - wrist->y();
    if (dx == 0 && dy == 0)
        return std::nullopt;
    // The arguments are swapped from the usual y, x so that the angle starts at straight up; abs
    // drops the side of the lean. A knuckle 0.1 right of and 0.1 above the wrist gives 45.
    return std::abs(std::atan2(dx, dy)) * 180 / std::numbers::pi;
}

std::optional<double> extension_(const Pose& pose)
{
    if (!pose.point(Joint::wrist))
        return std::nullopt;
    double sum = 0;
    int fingers = 0;
    for (std::size_t i = 0; i < knuckles.size(); ++i) {
        const auto toKnuckle = distance(pose, Joint::wrist, knuckles[i]);
        const auto toTip = distance(pose, Joint::wrist, tips[i]);
        if (!toKnuckle || !toTip || !(*toKnuckle > 0))
            continue;
        // A straight finger with its knuckle at 0.2 and its tip at 0.4 from the wrist gives 2;
        // curled so that the tip is at 0.26 it gives 1.3, under minExtension.
        sum += *toTip / *toKnuckle;
        ++fingers;
    }
    if (fingers == 0)
        return std::nullopt;
    return sum / fingers;
}

std::optional<double> spread(const Pose& pose)
{
    const auto tipSpan = distance(pose, Joint::indexTip, Joint::littleTip);
    const auto knuckleSpan = distance(pose, Joint::indexMCP, Joint::littleMCP);
    if (!tipSpan || !knuckleSpan || !(*knuckleSpan > 0))
        return std::nullopt;
    return *tipSpan / *knuckleSpan;
}

std::optional<bool> thumbOnLeft(const Pose& pose)
{
    const auto wrist = pose.square(Joint::wrist);
    const auto middle = pose.square(Joint::middleMCP);
    const auto index = pose.square(Joint::indexMCP);
    const auto little = pose.square(Joint::littleMCP);
    if (!wrist || !middle || !index || !little)
        return std::nullopt;
    const QPointF u = *middle - *wrist;
    const QPointF v = *index - *little;
    // The cross product is positive when the index side lies anticlockwise of the wrist-to-knuckle
    // line, which is left with y upwards. Fingers up, u = (0, 0.3) and v = (-0.2, 0) give 0.06, so
    // true.
    const double c = u.x() * v.y() - u.y() * v.x();
    if (c == 0)
        return std::nullopt;
    return c > 0;
}

std::optional<bool> facesCamera(const Pose& pose)
{
    const auto left = thumbOnLeft(pose);
    if (!pose.chirality || !left)
        return std::nullopt;
    // With the back shown and the fingers up, a right hand has its thumb on the left and a left
    // hand on the right; the rule holds only for an unmirrored picture.
    return *pose.chirality == Chirality::right ? *left : !*left;
}

const std::array<Advice, 11>& allAdvice()
{
    static constexpr std::array<Advice, 11> all{
        Advice::noHand, Advice::moveBack, Advice::centre, Advice::moveCloser, Advice::fingersUp, Advice::openHand,
        Advice::fingersTogether, Advice::moveAside, Advice::showBack, Advice::hold, Advice::ready,
    };
    return all;
}

QString message(Advice advice)
{
    switch (advice) {
    case Advice::noHand: return QStringLiteral("Hold up your hand, back towards the camera");
    case Advice::moveBack: return QStringLiteral("A bit further away");
    case Advice::centre: return QStringLiteral("Get your whole hand in the picture");
    case Advice::moveCloser: return QStringLiteral("A bit closer");
    case Advice::fingersUp: return QStringLiteral("Point your fingers up");
    case Advice::openHand: return QStringLiteral("Open your hand out flat");
    case Advice::fingersTogether: return QStringLiteral("Fingers together");
    case Advice::moveAside: return QStringLiteral("Hold it beside your face, not in front");
    case Advice::showBack: return QStringLiteral("Turn it round: back of your hand to the camera");
    case Advice::hold: return QStringLiteral("Hold still");
    case Advice::ready: return QStringLiteral("Perfect, hold it there");
    }
    return {};
}

namespace {

// Stricter than the joint count in advise(): the wrist and both ends of all four fingers must be
// usable, while the thumb and the joints in between may be missing.
bool allUsable(const Pose& pose)
{
    if (!pose.point(Joint::wrist))
        return false;
    for (std::size_t i = 0; i < knuckles.size(); ++i)
        if (!pose.point(knuckles[i]) || !pose.point(tips[i]))
            return false;
    return true;
}

bool nearEdge(const Pose& pose)
{
    // The margin applies to raw coordinates, so 0.03 is a share of the width for x and of the
    // height for y.
    for (const auto& [joint, p] : pose.confident())
        for (double c : {p.x(), p.y()})
            if (c < edgeMargin || c > 1 - edgeMargin)
                return true;
    return false;
}

// Share of the hand's box that lies on the face; none when there is no hand box of positive area.
std::optional<double> faceOverlap(const Pose& pose, const QRectF& face)
{
    const auto box = pose.bounds();
    if (!box)
        return std::nullopt;
    const double area = box->width() * box->height();
    if (!(area > 0))
        return std::nullopt;
    const double w = std::min(box->x() + box->width(), face.x() + face.width()) - std::max(box->x(), face.x());
    const double h = std::min(box->y() + box->height(), face.y() + face.height()) - std::max(box->y(), face.y());
    // Boxes that lie apart give a negative side; without this test two negative sides would
    // multiply into a positive share.
    if (!(w >= 0 && h >= 0))
        return std::nullopt;
    return w * h / area;
}

bool moved(const Pose& pose, const Pose& previous)
{
    double sum = 0;
    int measured = 0;
    for (Joint joint : {Joint::wrist, Joint::middleMCP}) {
        const auto now = pose.square(joint);
        const auto before = previous.square(joint);
        if (!now || !before)
            continue;
        sum += hypot(*now, *before);
        ++measured;
    }
    // With neither joint usable in both frames the hand counts as still. Moves of 0.02 and 0.06
    // average 0.04, over the limit.
    return measured > 0 && sum / measured > maxMovement;
}

}   // namespace

Advice advise(const std::optional<Pose>& pose, const std::optional<Pose>& previous, const std::optional<QRectF>& face,
              FacingCheck checksFacing)
{
    if (!pose || static_cast<int>(pose->confident().size()) < minJoints)
        return Advice::noHand;
    const auto length = pose->length();
    if (!length)
        return Advice::noHand;
    // Tested before the framing rule, so a hand that is both too near and cut off is told to move
    // back.
    if (*length > maxLength)
        return Advice::moveBack;
    // length() has a value only with a usable wrist, so the dereference here always finds one.
    if (!allUsable(*pose) || nearEdge(*pose) || pose->point(Joint::wrist)->y() < wristMargin)
        return Advice::centre;
    if (*length < minLength)
        return Advice::moveCloser;
    // From here on, a measurement that is none skips its rule.
    if (const auto lean = tilt(*pose); lean && *lean > maxTilt)
        return Advice::fingersUp;
    if (const auto open = extension_(*pose); open && *open < minExtension)
        return Advice::openHand;
    if (const auto span = spread(*pose); span && *span > maxSpread)
        return Advice::fingersTogether;
    if (face)
        if (const auto share = faceOverlap(*pose, *face); share && *share > maxFaceOverlap)
            return Advice::moveAside;
    if (checksFacing == FacingCheck::on)
        if (const auto back = facesCamera(*pose); back && !*back)
            return Advice::showBack;
    if (!previous || previous->joints.empty())
        return Advice::ready;
    return moved(*pose, *previous) ? Advice::hold : Advice::ready;
}

}   // namespace HandGuide
