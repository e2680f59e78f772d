#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/Lab.h"

#include "tests/Kit/Pet/ScriptedVision.h"

#include <QPainter>

#include <gtest/gtest.h>

using HandGuide::Joint;
using HandGuide::Pose;

namespace {

constexpr int side = 400;
const QColor skinColour(200, 150, 120);

// A flat right hand, fingers up, on a 400-pixel photo, in pixels with the origin at the lower
// left: wrist (200, 60), knuckles at y 160 (index 170, middle 200, ring 230, little 260), finger
// joints at y 200, 225 and 245, so the palm is 100 pixels long. `dx` moves all of it sideways.
Pose handPose(double dx = 0)
{
    std::map<Joint, QPointF> at{
        {Joint::wrist, {200, 60}},
        {Joint::thumbCMC, {160, 90}}, {Joint::thumbMP, {140, 115}}, {Joint::thumbIP, {125, 135}},
        {Joint::thumbTip, {115, 150}},
    };
    const std::array<std::array<Joint, 4>, 4> fingers{{
        {Joint::indexMCP, Joint::indexPIP, Joint::indexDIP, Joint::indexTip},
        {Joint::middleMCP, Joint::middlePIP, Joint::middleDIP, Joint::middleTip},
        {Joint::ringMCP, Joint::ringPIP, Joint::ringDIP, Joint::ringTip},
        {Joint::littleMCP, Joint::littlePIP, Joint::littleDIP, Joint::littleTip},
    }};
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = 170 + 30.0 * double(i);
        at[fingers[i][0]] = {x, 160};
        at[fingers[i][1]] = {x, 200};
        at[fingers[i][2]] = {x, 225};
        at[fingers[i][3]] = {x, 245};
    }
    Pose pose({}, {}, HandGuide::Chirality::right, 1);
    for (const auto& [joint, p] : at) {
        pose.joints[joint] = QPointF((p.x() + dx) / side, p.y() / side);
        pose.confidences[joint] = 0.9F;
    }
    return pose;
}

// A rectangle in lower-left pixel coordinates, x0 ≤ x < x1 and y0 ≤ y < y1.
void fill(QImage& picture, double x0, double y0, double x1, double y1, const QColor& colour)
{
    QPainter(&picture).fillRect(QRectF(x0, picture.height() - y1, x1 - x0, y1 - y0), colour);
}

// The hand of handPose(dx) painted: a palm block, 20-pixel fingers, a 20-pixel thumb.
QImage handPicture(const QColor& hand, const QColor& background, double dx = 0)
{
    QImage picture(side, side, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(background);
    fill(picture, 155 + dx, 50, 275 + dx, 170, hand);
    for (int i = 0; i < 4; ++i)
        fill(picture, 160 + dx + 30 * i, 160, 180 + dx + 30 * i, 250, hand);
    QPainter painter(&picture);
    painter.setPen(QPen(hand, 20, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(160 + dx, side - 90.0), QPointF(115 + dx, side - 150.0));
    return picture;
}

QImage photo(double dx = 0)
{
    return handPicture(skinColour, QColor(40, 60, 200), dx);
}

QImage cutout(double dx = 0)
{
    return handPicture(Qt::white, Qt::transparent, dx);
}

HandProfile standardWithSide(std::optional<HandProfile::Side> hand)
{
    HandProfile profile = HandProfile::standard();
    profile.side = hand;
    return profile;
}

// One row of a premultiplied picture set to a colour at an alpha byte.
void setRow(QImage& picture, int yFromBottom, QColor colour, int alpha)
{
    auto* row = picture.scanLine(picture.height() - 1 - yFromBottom);
    for (int x = 0; x < picture.width(); ++x) {
        row[4 * x] = std::uint8_t(colour.red() * alpha / 255);
        row[4 * x + 1] = std::uint8_t(colour.green() * alpha / 255);
        row[4 * x + 2] = std::uint8_t(colour.blue() * alpha / 255);
        row[4 * x + 3] = std::uint8_t(alpha);
    }
}

}   // namespace

TEST(HandMeasure, LengthsWidthsAndSkinOfAFlatHand)
{
    const HandProfile p = HandProfile::measure(handPose(), photo(), cutout());
    EXPECT_EQ(p.side, HandProfile::Side::right);
    EXPECT_DOUBLE_EQ(p.palmLength, 100);
    EXPECT_DOUBLE_EQ(p.middle.knuckle, 1.0);
    EXPECT_NEAR(p.index.knuckle, 1.0, 1e-9);
    for (const auto& finger : {p.index, p.middle, p.ring}) {
        ASSERT_EQ(finger.phalanges.size(), 3U);
        EXPECT_NEAR(finger.phalanges[0], 0.4, 1e-9);
        EXPECT_NEAR(finger.phalanges[1], 0.25, 1e-9);
        EXPECT_NEAR(finger.phalanges[2], 0.2, 1e-9);
    }
    // 10.5 pixels to the left edge (the first step past it), 10 to the right.
    EXPECT_NEAR(p.middle.width, 0.205, 1e-9);
    EXPECT_NEAR(p.ring.width, 0.205, 1e-9);
    // The knuckle span of 90 pixels and the palm block's 15.5 and 15 beyond it.
    EXPECT_NEAR(p.palmWidth, 1.205, 1e-9);
    EXPECT_NEAR(p.thumb.along, 0.3, 1e-9);
    EXPECT_NEAR(p.thumb.out, 0.4, 1e-9);
    EXPECT_NEAR(p.thumb.angle, std::atan2(35.0, 45.0) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(p.thumb.width, 0.2, 0.015);
    EXPECT_NEAR(p.skin.red, 200 / 255.0, 0.05);
    EXPECT_NEAR(p.skin.green, 150 / 255.0, 0.05);
}

TEST(HandMeasure, SideFromTheThumbBeforeTheChirality)
{
    Pose pose = handPose();
    pose.chirality = HandGuide::Chirality::left;
    EXPECT_EQ(HandProfile::measure(pose, photo(), cutout()).side, HandProfile::Side::right);
    EXPECT_EQ(HandProfile::measure(pose.mirrored(), photo(), std::nullopt).side, HandProfile::Side::left);
    pose.confidences[Joint::littleMCP] = 0;   // no thumb side: the chirality decides
    EXPECT_EQ(HandProfile::measure(pose, photo(), cutout()).side, HandProfile::Side::left);
    pose.chirality.reset();
    EXPECT_EQ(HandProfile::measure(pose, photo(), cutout()).side, std::nullopt);
}

TEST(HandMeasure, WithoutAPalmTheStandardProfileWithTheSide)
{
    // A palm of 1 pixel on a 1000-pixel photo.
    Pose pose({{Joint::wrist, {0.5, 0.2}}, {Joint::middleMCP, {0.5, 0.201}}}, {}, HandGuide::Chirality::left, 1);
    QImage big(1000, 1000, QImage::Format_RGBA8888_Premultiplied);
    big.fill(skinColour);
    EXPECT_EQ(HandProfile::measure(pose, big, std::nullopt), standardWithSide(HandProfile::Side::left));
    Pose noWrist = handPose();
    noWrist.confidences[Joint::wrist] = 0.1F;
    EXPECT_EQ(HandProfile::measure(noWrist, photo(), cutout()), standardWithSide(HandProfile::Side::right));
    Pose notANumber = handPose();
    notANumber.joints[Joint::middleMCP] = QPointF(std::nan(""), 0.4);
    EXPECT_EQ(HandProfile::measure(notANumber, photo(), cutout()), standardWithSide(HandProfile::Side::right));
}

TEST(HandMeasure, AWrongSizedCutoutIsIgnored)
{
    const HandProfile& standard = HandProfile::standard();
    const HandProfile p = HandProfile::measure(handPose(), photo(), cutout().copy(0, 0, side - 1, side));
    EXPECT_EQ(p.index.width, standard.index.width);
    EXPECT_EQ(p.middle.width, standard.middle.width);
    EXPECT_EQ(p.thumb.width, standard.thumb.width);
    // Half the standard index and little widths beyond the knuckles.
    EXPECT_NEAR(p.palmWidth, 0.9 + (standard.index.width + standard.little.width) / 2, 1e-9);
    EXPECT_NE(p.skin, standard.skin);   // the colour comes from the photo alone
}

TEST(HandMeasure, MissingJointsAndOneSidedEdges)
{
    const HandProfile& standard = HandProfile::standard();
    Pose pose = handPose();
    pose.confidences[Joint::indexPIP] = 0.2F;
    HandProfile p = HandProfile::measure(pose, photo(), cutout());
    EXPECT_EQ(p.index.width, standard.index.width);
    EXPECT_EQ(p.index.phalanges[0], standard.index.phalanges[0]);
    EXPECT_EQ(p.index.phalanges[1], standard.index.phalanges[1]);
    EXPECT_NEAR(p.index.phalanges[2], 0.2, 1e-9);
    EXPECT_NEAR(p.middle.width, 0.205, 1e-9);

    // The index finger joined to the middle one: only its left edge lies within the search.
    QImage joined = cutout();
    fill(joined, 160, 160, 200, 250, Qt::white);
    p = HandProfile::measure(handPose(), photo(), joined);
    EXPECT_NEAR(p.index.width, 2 * 10.5 / 100, 1e-9);
    // The index finger inside a block: no edge on either side.
    fill(joined, 100, 160, 260, 250, Qt::white);
    p = HandProfile::measure(handPose(), photo(), joined);
    EXPECT_EQ(p.index.width, standard.index.width);

    // A search that runs off the picture ends at the first step outside it: the index finger at
    // x = 8 finds the left edge at 9 pixels (at 8.5 it still reads column 0) and the right at 10.
    p = HandProfile::measure(handPose(-162), photo(-162), cutout(-162));
    EXPECT_NEAR(p.index.width, 0.19, 1e-9);
}

TEST(HandMeasure, ColourSamplesNeedFiveOpaqueOnes)
{
    // Only the wrist and middle knuckle: six samples, at heights 95 (twice), 110, 115, 125 and 135.
    Pose pose = handPose();
    for (auto& [joint, confidence] : pose.confidences)
        if (joint != Joint::wrist && joint != Joint::middleMCP)
            confidence = 0;
    // Measured: the sampled colour, well away from the standard skin (which clamped() may move
    // in its last digits).
    const auto measured = [&](const QImage& picture, const std::optional<QImage>& lifted) {
        const HandProfile::Colour skin = HandProfile::measure(pose, picture, lifted).skin;
        const HandProfile::Colour standard = HandProfile::standard().skin;
        return std::abs(skin.red - standard.red) + std::abs(skin.green - standard.green) > 0.05;
    };
    QImage picture = photo();
    setRow(picture, 125, skinColour, 0);
    EXPECT_TRUE(measured(picture, std::nullopt));   // five
    struct Case {
        int photoAlpha;
        int cutAlpha;
        bool measured;
    };
    for (const Case& c : {Case{204, 255, false}, Case{205, 255, true}, Case{255, 200, false}, Case{255, 201, true}}) {
        QImage sampled = picture;
        setRow(sampled, 135, skinColour, c.photoAlpha);
        QImage lifted = cutout();
        setRow(lifted, 135, Qt::white, c.cutAlpha);
        EXPECT_EQ(measured(sampled, lifted), c.measured) << c.photoAlpha << " " << c.cutAlpha;
    }
    QImage grey = handPicture(QColor(128, 128, 128), QColor(40, 60, 200));
    const Lab skin(HandProfile::measure(handPose(), grey, cutout()).skin);
    EXPECT_NEAR(skin.hue(), 55, 0.5);
    EXPECT_NEAR(skin.chroma(), 12, 0.5);
}

TEST(HandMeasure, FromAPhotoTheHintStandsInOnlyForNoHand)
{
    ScriptedVision vision;   // finds no hand and no foreground
    const Pose hint = handPose();
    const HandProfile fromHint = HandProfile::measure(photo(), hint, vision);
    EXPECT_EQ(fromHint, HandProfile::measure(hint, photo(), HandCutout::lift(photo(), hint, vision)));
    EXPECT_THROW((void)HandProfile::measure(photo(), std::nullopt, vision), HandCutout::Failure);

    Pose incomplete = handPose();
    for (Joint joint : {Joint::indexTip, Joint::middleTip, Joint::ringTip})
        incomplete.confidences[joint] = 0;
    Platform::Vision::HandObservation seen;
    for (const auto& [joint, p] : incomplete.joints)
        seen.points[static_cast<std::size_t>(joint)] = {p, incomplete.confidences.at(joint)};
    vision.hands = {seen};
    EXPECT_THROW((void)HandProfile::measure(photo(), hint, vision), HandCutout::Failure);
    try {
        (void)HandPainter::paint(photo(), hint, vision);
        ADD_FAILURE() << "painted a hand that is not there";
    } catch (const HandCutout::Failure& failure) {
        EXPECT_EQ(failure.message(), "Couldn't find your hand in the photo. Try again?");
    }

    vision.hands = std::vector<Platform::Vision::HandObservation>{};
    const PaintedHand painted = HandPainter::paint(photo(), hint, vision);
    EXPECT_EQ(painted.profile, fromHint);   // as measured, not the drawing profile
    EXPECT_EQ(painted.image.height(), 512);
    EXPECT_EQ(painted.image, HandPainter::render(fromHint, 512, HandPainter::tileCurl));
}

TEST(HandMeasure, OnAPlainBackgroundTheSkinTellsTheHandApart)
{
    // A foreground request that keeps the whole photo, as one may on a plain wall.
    ScriptedVision vision;
    const Pose pose = handPose();
    Platform::Vision::HandObservation seen;
    for (const auto& [joint, p] : pose.joints)
        seen.points[static_cast<std::size_t>(joint)] = {p, pose.confidences.at(joint)};
    vision.hands = {seen};
    QImage everything(side, side, QImage::Format_Grayscale8);
    everything.fill(1);

    const auto onPattern = [] {
        QImage picture(side, side, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                picture.setPixelColor(x, y, QColor::fromHsv((x * 7 + y * 13) % 360, 200, 60 + (x * y) % 190));
        QPainter(&picture).drawImage(0, 0, handPicture(skinColour, Qt::transparent));
        return picture;
    };
    const auto withPatch = [] {
        QImage picture = handPicture(skinColour, QColor(180, 180, 180));
        fill(picture, 0, 300, 60, 400, QColor(120, 120, 120));   // a corner beyond the hand's reach
        return picture;
    };
    const HandProfile own = HandProfile::measure(pose, photo(), cutout());
    const HandProfile& standard = HandProfile::standard();
    struct Case {
        const char* name;
        QImage picture;
        bool plain;
    };
    const std::vector<Case> cases{
        {"white", handPicture(skinColour, Qt::white), true},
        {"grey", handPicture(skinColour, QColor(128, 128, 128)), true},
        {"grey with a darker corner", withPatch(), true},
        {"busy", onPattern(), false},
        {"a wall of the skin's colour", handPicture(skinColour, skinColour.lighter(104)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vision.masks = std::vector<Platform::Vision::InstanceObservation>{{c.picture, everything, {1}}};
        const HandProfile p = HandProfile::measure(c.picture, std::nullopt, vision);
        const HandProfile& expected = c.plain ? own : standard;
        EXPECT_NEAR(p.index.width, expected.index.width, 0.015);
        EXPECT_NEAR(p.middle.width, expected.middle.width, 0.015);
        EXPECT_NEAR(p.little.width, expected.little.width, 0.015);
        EXPECT_NEAR(p.thumb.width, expected.thumb.width, 0.015);
        EXPECT_EQ(HandCutout::skinLift(c.picture, pose).has_value(), c.plain);
    }
    Pose noPalm = pose;
    noPalm.confidences[Joint::middleMCP] = 0;
    EXPECT_FALSE(HandCutout::skinLift(photo(), noPalm));
    Pose farOff = pose;
    farOff.joints[Joint::middleMCP] = QPointF(1e300, 0.4);
    EXPECT_FALSE(HandCutout::skinLift(photo(), farOff));
    EXPECT_FALSE(HandCutout::skinLift(QImage(), pose));
}
