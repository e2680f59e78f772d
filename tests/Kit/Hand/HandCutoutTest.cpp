/*
 * Checks how a hand is found in a photo, judged complete and cut out from its background. Poses
 * hold fractions of the picture with y growing upwards, while image rows count from the top. A
 * scripted vision object answers the requests: the tests for detect and lift first put their
 * answers into hands and masks, then make the call, and maskRequests shows what lift asked for. A
 * plain column of joints serves as the hand, turned into an observation where detection needs one.
 */
#include "Kit/Hand/HandCutout.h"

#include "tests/Kit/Pet/ScriptedVision.h"

#include <gtest/gtest.h>

using HandGuide::Joint;
using HandGuide::Pose;

namespace {

// Every joint of a 21-point pose at confidence 0.9, in a column from the wrist up.
Pose column(double aspect = 1)
{
    Pose pose({}, {}, HandGuide::Chirality::right, aspect);
    // Joint numbers run from 0 at the wrist to 20 at the little tip, so y goes from 0.2 to 0.6.
    // The middle tip, number 12, lands at 0.44, which makes this hand 0.24 long.
    for (Joint joint : HandGuide::allJoints()) {
        pose.joints[joint] = QPointF(0.5, 0.2 + 0.02 * static_cast<int>(joint));
        pose.confidences[joint] = 0.9F;
    }
    return pose;
}

Platform::Vision::HandObservation observation(const Pose& pose)
{
    Platform::Vision::HandObservation seen;
    // A joint's number is its slot in points. at() throws for a joint without a confidence, so the
    // pose has to rate each joint it holds.
    for (const auto& [joint, p] : pose.joints)
        seen.points[static_cast<std::size_t>(joint)] = {p, pose.confidences.at(joint)};
    return seen;
}

}   // namespace

TEST(HandCutout, CompleteNeedsWristMiddleKnuckleAndSixOfEight)
{
    const std::vector<Joint> eight{Joint::indexMCP, Joint::middleMCP, Joint::ringMCP, Joint::littleMCP,
                                   Joint::indexTip, Joint::middleTip, Joint::ringTip, Joint::littleTip};
    struct Case {
        const char* name;
        std::vector<Joint> unusable;
        bool complete;
    };
    // The last case still has seven of the eight tips and knuckles, yet fails: the middle knuckle
    // is required in its own right, as the wrist is.
    const std::vector<Case> cases{
        {"everything", {}, true},
        {"six of eight", {Joint::ringTip, Joint::littleTip}, true},
        {"five of eight", {Joint::ringTip, Joint::littleTip, Joint::indexTip}, false},
        {"no wrist", {Joint::wrist}, false},
        {"no middle knuckle, seven of eight", {Joint::middleMCP}, false},
    };
    for (const auto& c : cases) {
        Pose pose = column();
        for (Joint joint : c.unusable)
            pose.confidences[joint] = 0.29F;
        EXPECT_EQ(HandCutout::complete(pose), c.complete) << c.name;
    }
    EXPECT_FALSE(HandCutout::complete(Pose()));
}

TEST(HandCutout, BonesRunFromTheWristToEachTip)
{
    const auto& bones = HandCutout::bones();
    ASSERT_EQ(bones.size(), 5U);
    // Chain 0 is the thumb with joints 1 to 4, chain 4 the little finger with 4 * 4 + 1 = 17 up to
    // 20.
    for (std::size_t chain = 0; chain < bones.size(); ++chain) {
        EXPECT_EQ(bones[chain][0], Joint::wrist);
        for (std::size_t k = 1; k < 5; ++k)   // the joints follow in the layer's order
            EXPECT_EQ(static_cast<int>(bones[chain][k]), static_cast<int>(4 * chain + k));
    }
}

TEST(HandCutout, PaddingIsTheSameDistanceBothWays)
{
    // The bounds run from (0.3, 0.2) to (0.4, 0.7) and the hand is 0.5 long. The padding is 0.12
    // of that length, so 0.06 above and below. This picture is 1.5 times as wide as it is high, so
    // the same distance sideways is 0.06 / 1.5 = 0.04.
    Pose pose({{Joint::wrist, {0.4, 0.2}}, {Joint::middleTip, {0.4, 0.7}}, {Joint::indexTip, {0.3, 0.6}}}, {},
              std::nullopt, 1.5);
    ASSERT_NEAR(*pose.length(), 0.5, 1e-12);
    const QRectF padded = *HandCutout::paddedBounds(pose);
    EXPECT_NEAR(padded.x(), 0.3 - 0.04, 1e-12);
    EXPECT_NEAR(padded.y(), 0.2 - 0.06, 1e-12);
    EXPECT_NEAR(padded.width(), 0.1 + 0.08, 1e-12);
    EXPECT_NEAR(padded.height(), 0.5 + 0.12, 1e-12);
    pose.confidences[Joint::middleTip] = 0;   // no tip, no middle knuckle: no length
    EXPECT_FALSE(HandCutout::paddedBounds(pose));
}

TEST(HandCutout, Median)
{
    EXPECT_EQ(HandCutout::median({3, 1, 2}), 2);
    // An even count gives the upper of the two middle values, not their average.
    EXPECT_EQ(HandCutout::median({4, 1, 3, 2}), 3);
    EXPECT_EQ(HandCutout::median({7}), 7);
    EXPECT_EQ(HandCutout::median({}), 0);
}

TEST(HandCutout, PixelBytesRoundTrip)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(0, 0, QColor(255, 0, 0));
    picture.setPixelColor(2, 1, QColor(0, 0, 255, 128));
    const auto bytes = HandCutout::rgba(picture);
    ASSERT_TRUE(bytes);
    // Four bytes for each of 3 × 2 pixels, with no padding between rows.
    ASSERT_EQ(bytes->size(), 24U);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Premultiplied, the top row first: the half-transparent blue is the last pixel.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes->end() - 4, bytes->end()), (std::vector<std::uint8_t>{0, 0, 128, 128}));
    const auto back = HandCutout::image(*bytes, 3, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(HandCutout::rgba(*back), bytes);
    EXPECT_EQ(back->pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_FALSE(HandCutout::rgba(QImage()));
}

TEST(HandCutout, DetectTakesTheLargestHandWithThePicturesAspect)
{
    ScriptedVision vision;
    const QImage picture(400, 300, QImage::Format_RGB32);
    Pose small = column();
    for (auto& [joint, p] : small.joints)
        p.setY(0.2 + (p.y() - 0.2) / 2);
    // The squeezed hand is 0.12 long against 0.24 and comes first, so simply taking the first
    // answer would fail here.
    vision.hands = {observation(small), observation(column()), observation(column())};
    const auto found = HandCutout::detect(picture, vision);
    ASSERT_TRUE(found);
    // column() was built with aspect 1; the 4 / 3 comes from the 400 × 300 picture.
    EXPECT_DOUBLE_EQ(found->aspect, 4.0 / 3);
    EXPECT_EQ(found->joints, column().joints);
    // An empty list means the request worked but saw no hand. Callers get the same empty result as
    // for a failed request.
    vision.hands = std::vector<Platform::Vision::HandObservation>{};
    EXPECT_FALSE(HandCutout::detect(picture, vision));
    vision.hands.reset();   // the request failed
    EXPECT_FALSE(HandCutout::detect(picture, vision));
}

TEST(HandCutout, LiftKeepsTheInstancesInsideThePaddedBoxAtThePhotosSize)
{
    QImage photo(100, 100, QImage::Format_RGB32);
    photo.fill(QColor(200, 150, 120));
    // Instance 1 covers the hand's column, instance 2 a corner far from it.
    QImage mask(100, 100, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 10; y < 85; ++y)
        for (int x = 45; x < 55; ++x)
            mask.scanLine(y)[x] = 1;
    for (int y = 90; y < 100; ++y)
        for (int x = 0; x < 10; ++x)
            mask.scanLine(y)[x] = 2;
    ScriptedVision vision;
    vision.masks = std::vector<Platform::Vision::InstanceObservation>{{photo, mask, {1, 2}}};
    // This hand's bounds have no width, so the padding alone makes the box about 0.47 to 0.53 wide
    // and 0.17 to 0.63 high. That is rows 37 to 83 from the top, well clear of instance 2 in the
    // bottom-left corner.
    const Pose hand = column();
    const auto lifted = HandCutout::lift(photo, hand, vision);
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->size(), photo.size());
    EXPECT_EQ(lifted->pixelColor(50, 50), QColor(200, 150, 120));
    EXPECT_EQ(lifted->pixelColor(5, 95).alpha(), 0);
    EXPECT_EQ(lifted->pixelColor(20, 50).alpha(), 0);
    ASSERT_EQ(vision.maskRequests.size(), 1U);
    EXPECT_EQ(vision.maskRequests.front(), HandCutout::paddedBounds(hand));

    // Only the corner instance: nothing inside the box.
    vision.masks->front().instanceMask.fill(0);
    for (int y = 90; y < 100; ++y)
        for (int x = 0; x < 10; ++x)
            vision.masks->front().instanceMask.scanLine(y)[x] = 2;
    EXPECT_FALSE(HandCutout::lift(photo, hand, vision));
    // From here on each step takes away more of the answer: no instances, no observation, a failed
    // request, and last a pose without joints, which has no box to ask about.
    vision.masks->front().allInstances.clear();
    EXPECT_FALSE(HandCutout::lift(photo, hand, vision));
    vision.masks = std::vector<Platform::Vision::InstanceObservation>{};
    EXPECT_FALSE(HandCutout::lift(photo, hand, vision));
    vision.masks.reset();
    EXPECT_FALSE(HandCutout::lift(photo, hand, vision));
    EXPECT_FALSE(HandCutout::lift(photo, Pose(), vision));
}
