/*
 * Checks the advice given to someone holding a hand up to the camera, and the pose measurements
 * behind it. Most poses start from one open hand that earns "ready"; small helpers then scale,
 * turn, shift or re-rate it, so that a case differs from a good pose in a known way. The rules are
 * tried in a fixed order and the first that applies wins, so a pose that breaks several shows
 * which comes first. Positions are fractions of the picture with y growing upwards, and lengths
 * are in image heights, which is why x is multiplied by the aspect before measuring.
 */
#include "Kit/Hand/HandGuide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace HandGuide;

namespace {

// An upright, open right hand, fingers together, its back to the camera (thumb on the left),
// centred, 0.45 image heights long, every joint at confidence 0.9.
Pose openHand(double aspect = 1)
{
    // The numbers the cases below rely on: the middle tip is 0.45 above the wrist, the middle
    // knuckle 0.21 above it, and the index and little knuckles are 0.18 apart. Changing a point
    // here shifts the limits that those cases probe.
    const std::map<Joint, QPointF> points{
        {Joint::wrist, {0.5, 0.2}},
        {Joint::thumbCMC, {0.42, 0.25}}, {Joint::thumbMP, {0.38, 0.3}}, {Joint::thumbIP, {0.36, 0.35}},
        {Joint::thumbTip, {0.35, 0.4}},
        {Joint::indexMCP, {0.44, 0.4}}, {Joint::indexPIP, {0.44, 0.48}}, {Joint::indexDIP, {0.44, 0.54}},
        {Joint::indexTip, {0.44, 0.6}},
        {Joint::middleMCP, {0.5, 0.41}}, {Joint::middlePIP, {0.5, 0.5}}, {Joint::middleDIP, {0.5, 0.58}},
        {Joint::middleTip, {0.5, 0.65}},
        {Joint::ringMCP, {0.56, 0.4}}, {Joint::ringPIP, {0.56, 0.49}}, {Joint::ringDIP, {0.56, 0.56}},
        {Joint::ringTip, {0.56, 0.62}},
        {Joint::littleMCP, {0.62, 0.4}}, {Joint::littlePIP, {0.62, 0.46}}, {Joint::littleDIP, {0.62, 0.51}},
        {Joint::littleTip, {0.62, 0.55}},
    };
    Pose pose({}, {}, Chirality::right, aspect);
    for (const auto& [joint, p] : points) {
        // Keep the shape true in square coordinates for any aspect.
        pose.joints[joint] = QPointF(0.5 + (p.x() - 0.5) / aspect, p.y());
        pose.confidences[joint] = 0.9F;
    }
    return pose;
}

// Every joint moved by f, which takes and returns square coordinates relative to the wrist.
Pose transformed(Pose pose, const std::function<QPointF(QPointF)>& f)
{
    // A copy, because the loop rewrites the wrist along with the other joints. Scaling and turning
    // both map zero to zero, so the wrist stays where it is.
    const QPointF wrist = pose.joints.at(Joint::wrist);
    for (auto& [joint, p] : pose.joints) {
        const QPointF r = f(QPointF((p.x() - wrist.x()) * pose.aspect, p.y() - wrist.y()));
        p = QPointF(wrist.x() + r.x() / pose.aspect, wrist.y() + r.y());
    }
    return pose;
}

Pose scaled(const Pose& pose, double factor)
{
    // The length scales along, so a factor of 0.29 / 0.45 gives a hand 0.29 long.
    return transformed(pose, [factor](QPointF p) { return p * factor; });
}

Pose rotated(const Pose& pose, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    // With y upwards, positive degrees turn the hand anticlockwise, so its fingers lean to the
    // left of the picture.
    return transformed(pose, [a](QPointF p) {
        return QPointF(p.x() * std::cos(a) - p.y() * std::sin(a), p.x() * std::sin(a) + p.y() * std::cos(a));
    });
}

Pose moved(Pose pose, double dx, double dy)
{
    // Unlike the two helpers above, this shifts in picture fractions, so dx is not corrected for
    // the aspect.
    for (auto& [joint, p] : pose.joints)
        p += QPointF(dx, dy);
    return pose;
}

Pose with(Pose pose, Joint joint, QPointF p)
{
    pose.joints[joint] = p;
    return pose;
}

Pose confidence(Pose pose, Joint joint, float value)
{
    pose.confidences[joint] = value;
    return pose;
}

Advice advice(const Pose& pose, const std::optional<Pose>& previous = std::nullopt,
              const std::optional<QRectF>& face = std::nullopt, FacingCheck facing = FacingCheck::off)
{
    // By default there is no earlier frame, no face and no facing check, which leaves the rules
    // that look at the pose alone.
    return advise(pose, previous, face, facing);
}

// Tips on the lines from the wrist through their knuckles, at `ratio` times the knuckle's distance.
Pose extendedTo(Pose pose, double ratio)
{
    const QPointF wrist = pose.joints.at(Joint::wrist);
    // knuckles and tips are parallel lists, so index i means the same finger in both. Moving the
    // tips straight out from the wrist also widens the gap between them by the same ratio.
    for (std::size_t i = 0; i < knuckles.size(); ++i)
        pose.joints[tips[i]] = wrist + (pose.joints.at(knuckles[i]) - wrist) * ratio;
    return pose;
}

// Index and little tips level and centred over the knuckles, `ratio` times the knuckle span apart.
Pose spreadTo(Pose pose, double ratio)
{
    // 0.18 is the knuckle span of openHand() at aspect 1, and 0.53 its middle. A ratio of 1.5 puts
    // the tips 0.27 apart, at 0.395 and 0.665.
    const double span = 0.18 * ratio;
    pose.joints[Joint::indexTip] = QPointF(0.53 - span / 2, 0.6);
    pose.joints[Joint::littleTip] = QPointF(0.53 + span / 2, 0.6);
    return pose;
}

// The left `share` of the hand's box, reaching well beyond it on the other sides.
QRectF faceOver(const Pose& pose, double share)
{
    const QRectF box = *pose.bounds();
    // The rectangle starts 1 to the left of the box and is 1 + share * width wide, so its right
    // edge lies exactly that share into the box. Above and below it sticks out by 1, so the
    // covered area is the same share.
    return QRectF(box.x() - 1, box.y() - 1, 1 + share * box.width(), box.height() + 2);
}

Platform::Vision::HandObservation observation(const Pose& pose)
{
    Platform::Vision::HandObservation seen;
    for (const auto& [joint, p] : pose.joints)
        seen.points[static_cast<std::size_t>(joint)] = {p, pose.confidences.at(joint)};
    // Set to right whatever the pose says, so only right-hand poses come back equal after the
    // round trip.
    seen.chirality = Platform::Vision::HandObservation::Chirality::right;
    return seen;
}

}   // namespace

TEST(HandGuide, MessagesInOrder)
{
    const std::vector<QString> expected{
        "Hold up your hand, back towards the camera", "A bit further away", "Get your whole hand in the picture",
        "A bit closer", "Point your fingers up", "Open your hand out flat", "Fingers together",
        "Hold it beside your face, not in front", "Turn it round: back of your hand to the camera", "Hold still",
        "Perfect, hold it there",
    };
    // The size is asserted first because the loop indexes allAdvice() by the expected list. The
    // cast then ties the enum's numbering to the order of the messages.
    ASSERT_EQ(allAdvice().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(allAdvice()[i]), i);
        EXPECT_EQ(message(allAdvice()[i]), expected[i]);
    }
    EXPECT_EQ(name(Joint::wrist), "wrist");
    EXPECT_EQ(name(Joint::littleTip), "littleTip");
    // Number 9 follows the wrist (0), the thumb (1 to 4) and the index finger (5 to 8).
    EXPECT_EQ(allJoints()[9], Joint::middleMCP);
}

TEST(HandGuide, AdviceRulesInOrder)
{
    // Joints 0 to 8 stay usable: the wrist, the thumb and the index finger.
    Pose nineJoints = openHand();
    for (int i = 9; i < jointCount; ++i)
        nineJoints.confidences[static_cast<Joint>(i)] = 0.1F;
    const double notANumber = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* name;
        Pose pose;
        Advice expected;
    };
    // Many cases come in pairs on either side of a limit: the picture's margin of 0.03, a
    // confidence of 0.3, a length of about 0.3, a lean of about 30 degrees. Others break two rules
    // to show the order. The hand at 0.6 has a tip outside the picture but is told to move back.
    // The curled hand is also spread 1.5, since its tips move out from the wrist, yet opening the
    // hand comes first.
    const std::vector<Case> cases{
        {"the open hand", openHand(), Advice::ready},
        {"nine usable joints", nineJoints, Advice::noHand},
        {"no usable wrist, so no length", confidence(openHand(), Joint::wrist, 0.1F), Advice::noHand},
        {"a wrist that is not a number", with(openHand(), Joint::wrist, {notANumber, 0.2}), Advice::noHand},
        {"too close even though cut off", with(scaled(openHand(), 0.6 / 0.45), Joint::indexTip, {0.44, 1.05}),
         Advice::moveBack},
        {"a point on the margin", with(openHand(), Joint::thumbTip, {0.97, 0.4}), Advice::ready},
        {"a point past the margin", with(openHand(), Joint::thumbTip, {0.971, 0.4}), Advice::centre},
        {"a point below the margin", with(openHand(), Joint::thumbTip, {0.35, 0.029}), Advice::centre},
        {"little tip below confidence", confidence(openHand(), Joint::littleTip, 0.29F), Advice::centre},
        {"little tip at confidence", confidence(openHand(), Joint::littleTip, 0.3F), Advice::ready},
        {"wrist too low", moved(openHand(), 0, -0.15), Advice::centre},
        {"wrist just high enough", moved(openHand(), 0, -0.139), Advice::ready},
        {"too small", scaled(openHand(), 0.29 / 0.45), Advice::moveCloser},
        {"just large enough", scaled(openHand(), 0.301 / 0.45), Advice::ready},
        {"leaning 31 degrees", rotated(openHand(), 31), Advice::fingersUp},
        {"leaning 29.9 degrees the other way", rotated(openHand(), -29.9), Advice::ready},
        {"hanging down", rotated(openHand(), 180), Advice::centre},   // the fingers run out of the picture
        {"curled, before the spread", extendedTo(openHand(), 1.5), Advice::openHand},
        {"open enough, then spread", extendedTo(openHand(), 1.6), Advice::fingersTogether},
        {"spread 1.5", spreadTo(openHand(), 1.5), Advice::fingersTogether},
        {"spread 1.4", spreadTo(openHand(), 1.4), Advice::ready},
        {"thumb on the right, not checked", openHand().mirrored(), Advice::ready},
        {"square coordinates", openHand(16.0 / 9), Advice::ready},
        {"square coordinates, leaning", rotated(openHand(16.0 / 9), 31), Advice::fingersUp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(advice(c.pose), c.expected) << c.name;
    EXPECT_EQ(advise(std::nullopt, std::nullopt, std::nullopt, FacingCheck::off), Advice::noHand);
}

TEST(HandGuide, FaceFacingAndMovement)
{
    const Pose hand = openHand();
    // Covering a quarter of the hand's box is too much, 0.19 of it is still accepted.
    EXPECT_EQ(advice(hand, std::nullopt, faceOver(hand, 0.25)), Advice::moveAside);
    EXPECT_EQ(advice(hand, std::nullopt, faceOver(hand, 0.19)), Advice::ready);
    EXPECT_EQ(advice(hand, std::nullopt, QRectF(0, 0, 0.1, 0.1)), Advice::ready);   // far from the hand
    // The face comes before the facing check, which comes before movement.
    Pose thumbRight = hand.mirrored();
    // The mirrored pose is still marked as a right hand, and a right hand with its thumb on the
    // right shows its palm.
    EXPECT_EQ(advice(thumbRight, std::nullopt, std::nullopt, FacingCheck::on), Advice::showBack);
    EXPECT_EQ(advice(thumbRight, std::nullopt, faceOver(thumbRight, 0.5), FacingCheck::on), Advice::moveAside);
    thumbRight.chirality = Chirality::left;   // the back of a left hand
    EXPECT_EQ(advice(thumbRight, std::nullopt, std::nullopt, FacingCheck::on), Advice::ready);
    // Without a known chirality the thumb's side says nothing about palm or back, so the check
    // lets the hand pass.
    thumbRight.chirality.reset();
    EXPECT_EQ(advice(thumbRight, std::nullopt, std::nullopt, FacingCheck::on), Advice::ready);

    // The shift between frames decides: 0.04 of the picture's width counts as moving, 0.02 as
    // still, for a hand 0.45 long.
    EXPECT_EQ(advice(hand, moved(hand, 0.04, 0)), Advice::hold);
    EXPECT_EQ(advice(hand, moved(hand, 0.02, 0)), Advice::ready);
    EXPECT_EQ(advice(hand, Pose()), Advice::ready);   // a previous frame without joints
    // Losing the middle knuckle in the earlier frame does not switch the movement check off: the
    // same two shifts give the same two answers.
    Pose onlyWrist = confidence(moved(hand, 0.02, 0), Joint::middleMCP, 0.1F);
    EXPECT_EQ(advice(hand, onlyWrist), Advice::ready);
    onlyWrist = confidence(moved(hand, 0.04, 0), Joint::middleMCP, 0.1F);
    EXPECT_EQ(advice(hand, onlyWrist), Advice::hold);
}

TEST(HandGuide, PoseMeasures)
{
    const Pose hand = openHand();
    EXPECT_NEAR(*hand.length(), std::hypot(0, 0.45), 1e-12);
    const Pose lowTip = confidence(hand, Joint::middleTip, 0.2F);
    // Without the middle tip the length is estimated as 2.1 times the distance from wrist to
    // middle knuckle, here 0.21.
    EXPECT_NEAR(*lowTip.length(), 2.1 * 0.21, 1e-12);
    EXPECT_FALSE(lowTip.point(Joint::middleTip));
    EXPECT_FALSE(confidence(hand, Joint::wrist, 0.2F).length());
    EXPECT_FALSE(confidence(confidence(hand, Joint::middleTip, 0.2F), Joint::middleMCP, 0.2F).length());
    // A confidence that is absent counts as usable, one that is not a number does not.
    Pose unrated = hand;
    unrated.confidences.erase(Joint::wrist);
    EXPECT_TRUE(unrated.point(Joint::wrist));
    EXPECT_FALSE(confidence(hand, Joint::wrist, std::numeric_limits<float>::quiet_NaN()).point(Joint::wrist));

    const Pose wide = openHand(2);
    // openHand(2) halves the sideways offsets and the measurement doubles them again, so the
    // aspect does not change the length.
    EXPECT_NEAR(*wide.length(), 0.45, 1e-12);
    EXPECT_NEAR(wide.square(Joint::indexMCP)->x(), 2 * wide.point(Joint::indexMCP)->x(), 1e-12);

    EXPECT_NEAR(*tilt(hand), 0, 1e-9);
    EXPECT_NEAR(*tilt(rotated(hand, 90)), 90, 1e-9);
    // The tilt has no sign: leaning 45 degrees either way gives 45.
    EXPECT_NEAR(*tilt(rotated(wide, -45)), 45, 1e-9);
    // The middle knuckle sits on the wrist here, so the palm has no direction to measure.
    EXPECT_FALSE(tilt(with(hand, Joint::middleMCP, {0.5, 0.2})));
    EXPECT_NEAR(*extension_(extendedTo(hand, 1.5)), 1.5, 1e-12);
    EXPECT_NEAR(*spread(spreadTo(hand, 1.5)), 1.5, 1e-12);
    // Both outer knuckles share one point, which leaves a span of zero to divide by, so there is
    // no result.
    EXPECT_FALSE(spread(with(hand, Joint::littleMCP, {0.44, 0.4})));
    EXPECT_EQ(thumbOnLeft(hand), true);
    EXPECT_EQ(thumbOnLeft(hand.mirrored()), false);
    EXPECT_FALSE(thumbOnLeft(with(hand, Joint::littleMCP, {0.44, 0.3})));   // knuckles along the palm axis
    // True means the back of the hand is towards the camera: the thumb is on the left of a right
    // hand. The same picture of a left hand would show the palm.
    EXPECT_EQ(facesCamera(hand), true);
    Pose left = hand;
    left.chirality = Chirality::left;
    EXPECT_EQ(facesCamera(left), false);

    // The little tip is below the needed confidence and must not stretch the bounds, which span
    // only the wrist and the index tip: x 0.2 to 0.6, y 0.1 to 0.3.
    Pose three({{Joint::wrist, {0.2, 0.3}}, {Joint::indexTip, {0.6, 0.1}}, {Joint::littleTip, {0.9, 0.9}}},
               {{Joint::littleTip, 0.1F}}, std::nullopt, 1);
    EXPECT_EQ(three.bounds(), QRectF(0.2, 0.1, 0.4, 0.2));
    EXPECT_EQ(three.confident().size(), 2U);
    three.confidences[Joint::indexTip] = 0;
    // One usable point still gives bounds, of zero size, so an empty rectangle must not be read as
    // no hand. Only a pose without usable points has none.
    const QRectF single = *three.bounds();
    EXPECT_EQ(single.topLeft(), QPointF(0.2, 0.3));
    EXPECT_EQ(single.width(), 0);
    EXPECT_EQ(single.height(), 0);
    three.confidences[Joint::wrist] = 0;
    EXPECT_FALSE(three.bounds());

    const Pose mirrored = hand.mirrored();
    // x becomes 1 - x, so mirroring twice leads back to the start.
    EXPECT_DOUBLE_EQ(mirrored.joints.at(Joint::thumbTip).x(), 1 - 0.35);
    EXPECT_EQ(mirrored.confidences, hand.confidences);
    EXPECT_EQ(mirrored.mirrored(), hand);
}

TEST(HandGuide, LargestOfTheObservations)
{
    const Pose small = scaled(openHand(), 0.5);
    const Pose big = openHand();
    Pose bigToo = moved(openHand(), 0.01, 0);
    EXPECT_FALSE(Pose::largest({}, 1));
    // The larger hand comes second here, so position alone does not decide.
    EXPECT_EQ(Pose::largest({observation(small), observation(big)}, 1), big);
    // Both hands are equally long, and the first in the list wins the tie. The next line swaps
    // them to show it.
    EXPECT_EQ(Pose::largest({observation(big), observation(bigToo)}, 1), big);
    EXPECT_EQ(Pose::largest({observation(bigToo), observation(big)}, 1), bigToo);
    // A hand without a length counts as 0 and still wins alone.
    Platform::Vision::HandObservation nothing;
    // Only an empty list gives no pose. A caller can therefore get one without joints, carrying
    // just the aspect that was passed in, and has to cope with its missing length.
    const auto alone = Pose::largest({nothing}, 4.0 / 3);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->joints.empty());
    EXPECT_FALSE(alone->chirality);
    EXPECT_DOUBLE_EQ(alone->aspect, 4.0 / 3);
}
