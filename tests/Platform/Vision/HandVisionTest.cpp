#include "Platform/Vision/OpenCvVision.h"

#include "tests/Platform/Vision/SharedVision.h"

#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Pet/PetCutout.h"
#include "tests/Renders.h"

#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>

namespace {

using Platform::OpenCvVision;
using Platform::Vision;
using Chirality = Vision::HandObservation::Chirality;

QImage photo(const char* name)
{
    return PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / name, 2048).value_or(QImage());
}

// Joint indices of the layer's order.
constexpr int wrist = 0, indexKnuckle = 5, middleKnuckle = 9, ringKnuckle = 13, littleKnuckle = 17;

// hand-palm.jpg (640 × 480): a left palm, fingers to the right, thumb at the top; points marked by
// hand in pixels, origin top left. The wrist lies just beyond the left edge.
const std::vector<std::pair<int, QPointF>> markedPalm{
    {indexKnuckle, {272, 185}}, {middleKnuckle, {287, 250}}, {ringKnuckle, {275, 315}},
    {littleKnuckle, {243, 370}}, {wrist, {-20, 265}},
};
constexpr double tolerance = 30;   // pixels, for a 640-pixel photo
constexpr double wristTolerance = 60;

QPointF pixel(const Vision::HandObservation& hand, int joint, QSize size)
{
    const QPointF p = hand.points[std::size_t(joint)]->location;
    return {p.x() * size.width(), (1 - p.y()) * size.height()};
}

class RealHands : public SharedVision {};

}   // namespace

TEST_F(RealHands, OpenHandsInAnyTurnAndEitherSide)
{
    const QImage palm = photo("hand-palm.jpg");
    ASSERT_EQ(palm.size(), QSize(640, 480));
    // How each view moves a marked point of the photo.
    struct View {
        const char* name;
        QImage picture;
        Chirality chirality;
        std::function<QPointF(QPointF)> map;
    };
    const std::vector<View> views{
        {"as taken", palm, Chirality::left, [](QPointF p) { return p; }},
        {"mirrored", palm.mirrored(true, false), Chirality::right, [](QPointF p) { return QPointF(640 - p.x(), p.y()); }},
        {"fingers up", palm.transformed(QTransform().rotate(-90)), Chirality::left,
         [](QPointF p) { return QPointF(p.y(), 640 - p.x()); }},
        {"fingers left", palm.transformed(QTransform().rotate(180)), Chirality::left,
         [](QPointF p) { return QPointF(640 - p.x(), 480 - p.y()); }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        const auto hands = vision->detectHands(view.picture, 2);
        ASSERT_TRUE(hands);
        ASSERT_EQ(hands->size(), 1U);
        const Vision::HandObservation& hand = hands->front();
        EXPECT_EQ(hand.chirality, view.chirality);
        for (std::size_t j = 0; j < hand.points.size(); ++j) {
            ASSERT_TRUE(hand.points[j]) << j;
            EXPECT_GE(hand.points[j]->confidence, j == wrist ? 0.0F : 0.9F) << j;
        }
        EXPECT_LT(hand.points[wrist]->confidence, 0.3F);   // beyond the edge
        for (const auto& [joint, marked] : markedPalm) {
            const QPointF found = pixel(hand, joint, view.picture.size());
            const QPointF expected = view.map(marked);
            EXPECT_LT(std::hypot(found.x() - expected.x(), found.y() - expected.y()),
                      joint == wrist ? wristTolerance : tolerance)
                << "joint " << joint << " at " << found.x() << ", " << found.y();
        }
    }
}

TEST_F(RealHands, PhotosWithoutAHandGiveNone)
{
    for (const char* name : {"chelsea.jpg", "cat.jpg", "fruits.jpg", "rocket.jpg", "coffee.jpg", "home.jpg"}) {
        const auto hands = vision->detectHands(photo(name), 2);
        ASSERT_TRUE(hands) << name;
        EXPECT_TRUE(hands->empty()) << name;
    }
    EXPECT_FALSE(vision->detectHands(QImage(), 2));
    EXPECT_FALSE(vision->detectHands(photo("hand-palm.jpg"), 0));
    QImage blank(64, 48, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(vision->detectHands(blank, 2)->empty());
}

TEST_F(RealHands, TrackingFollowsTheHandAndFindsItAgain)
{
    const QImage palm = photo("hand-palm.jpg");
    const QImage empty = photo("fruits.jpg").scaled(640, 480);
    OpenCvVision::HandTracker tracker(*vision, 2);
    double lastX = 0;
    for (int shift : {0, 8, 16, 24}) {
        // The photo at three quarters, moving right on a background of its own colour.
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(palm.pixel(600, 20));
        QPainter(&frame).drawImage(QRectF(40 + shift, 60, 480, 360), palm);
        const auto hands = tracker.next(frame);
        ASSERT_TRUE(hands);
        ASSERT_EQ(hands->size(), 1U) << shift;
        const double x = pixel(hands->front(), middleKnuckle, frame.size()).x();
        if (shift > 0) {
            EXPECT_NEAR(x - lastX, 8, 6) << shift;
        }
        lastX = x;
    }
    EXPECT_TRUE(tracker.next(empty)->empty());
    ASSERT_EQ(tracker.next(palm)->size(), 1U);
    EXPECT_EQ(tracker.next(palm.scaled(800, 600))->size(), 1U);   // another frame size starts afresh
}

TEST_F(RealHands, FacesSeenFromTheFront)
{
    const auto faces = vision->detectFaces(photo("astronaut.jpg"));
    ASSERT_TRUE(faces);
    ASSERT_EQ(faces->size(), 1U);
    // The astronaut's face: upper middle of the photo, origin at the lower left.
    const QRectF face = faces->front();
    EXPECT_NEAR(face.center().x(), 0.43, 0.1);
    EXPECT_NEAR(face.center().y(), 0.72, 0.1);
    EXPECT_TRUE(vision->detectFaces(photo("fruits.jpg"))->empty());
    EXPECT_FALSE(OpenCvVision(OpenCvVision::defaultModelDirectory(), "/nonexistent").detectFaces(photo("astronaut.jpg")));
}

TEST_F(RealHands, APhotographedHandIsMeasuredAndPainted)
{
    // The palm photo widened to the left in its own background colour, so that the wrist is in it.
    const QImage palm = photo("hand-palm.jpg");
    QImage widened(800, 480, QImage::Format_RGB32);
    widened.fill(palm.pixel(600, 20));
    QPainter(&widened).drawImage(160, 0, palm);

    const PaintedHand painted = HandPainter::paint(widened, std::nullopt, *vision);
    const HandProfile& p = painted.profile;
    // A palm seen from the front looks like the back of the other hand, which is what is measured.
    EXPECT_EQ(p.side, HandProfile::Side::right);
    EXPECT_NEAR(p.palmLength, 300, 60);   // wrist to middle knuckle, in pixels
    EXPECT_NE(p.skin, HandProfile::standard().skin);
    EXPECT_GT(p.skin.red, p.skin.blue);   // skin, not the grey table
    EXPECT_GT(p.middle.length(), p.little.length());
    EXPECT_EQ(painted.image.height(), 512);
    QImage side(painted.image.width() + widened.width(), 512, QImage::Format_ARGB32_Premultiplied);
    side.fill(Qt::white);
    QPainter painter(&side);
    painter.drawImage(0, 0, widened.scaledToHeight(480));
    painter.drawImage(widened.width(), 0, painted.image);
    painter.end();
    keepRender(side, QStringLiteral("measured-hand"));

    EXPECT_THROW((void)HandPainter::paint(photo("chelsea.jpg"), std::nullopt, *vision), HandCutout::Failure);
}

TEST_F(RealHands, OnAPlainBackgroundTheWidthsAreTheHandsOwn)
{
    // The palm photo widened to the left so that the wrist is in it: on its own light-grey table
    // (widened in the table's colour), and cut out along its drawn mask onto white and onto grey.
    const QImage palm = photo("hand-palm.jpg");
    const QImage drawn = QImage(QStringLiteral(TESSIV_FIXTURES "/Vision/hand-palm-mask.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(drawn.size(), palm.size());
    constexpr int left = 160;
    struct Case {
        const char* name;
        std::optional<QColor> background;   // none: the table
    };
    for (const Case c : {Case{"table", std::nullopt}, Case{"white", QColor(Qt::white)}, Case{"grey", QColor(128, 128, 128)}}) {
        SCOPED_TRACE(c.name);
        QImage picture(palm.width() + left, palm.height(), QImage::Format_RGB32);
        picture.fill(c.background.value_or(palm.pixelColor(600, 20)));
        QImage own(picture.size(), QImage::Format_RGBA8888_Premultiplied);
        own.fill(Qt::transparent);
        for (int y = 0; y < palm.height(); ++y)
            for (int x = 0; x < palm.width(); ++x) {
                const bool hand = drawn.constScanLine(y)[x] > 127;
                if (hand || !c.background)
                    picture.setPixel(x + left, y, palm.pixel(x, y));
                if (hand)
                    own.setPixel(x + left, y, palm.pixel(x, y));
            }
        const auto pose = HandCutout::detect(picture, *vision);
        ASSERT_TRUE(pose && HandCutout::complete(*pose));
        const auto lifted = HandCutout::lift(picture, *pose, *vision);
        ASSERT_TRUE(lifted);
        keepRender(*lifted, QStringLiteral("plain-hand-") + QString::fromLatin1(c.name));
        const HandProfile measured = HandProfile::measure(*pose, picture, lifted);
        const HandProfile expected = HandProfile::measure(*pose, picture, own);
        // The standard hand's widths lie 0.035 to 0.07 from this hand's.
        EXPECT_NEAR(measured.index.width, expected.index.width, 0.025);
        EXPECT_NEAR(measured.middle.width, expected.middle.width, 0.025);
        EXPECT_NEAR(measured.ring.width, expected.ring.width, 0.025);
        EXPECT_NEAR(measured.little.width, expected.little.width, 0.025);
        EXPECT_NEAR(measured.thumb.width, expected.thumb.width, 0.025);
    }
}
