/*
 * Draws pet frames into offscreen images and checks their geometry, layers and pixels. Some tests
 * sample single points or count pixels of a telling colour; others draw the same moment by two
 * routes and demand identical images, which is how the kept sprites, hand frames and strips are
 * held to their plain counterparts. Drawing takes its time as an argument, so a frame can be
 * repeated at will, but floaters build up only through ticks made in time order beforehand.
 */
#include "App/Drawing/PetDrawing.h"

#include "App/Drawing/Canvas.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/Sprites.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetAnimator.h"
#include "Kit/Pet/PetCutout.h"
#include "tests/Renders.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr QSizeF canvasSize{300, 200};
constexpr double petHeight = 100;
// A moment at which a petted pet's hand is fully in and pressing.
constexpr double since = 1000;

// Without a pen the disc has no outline, and the transparent corners make it usable as a cutout
// picture.
QImage disc(QColor colour, int size = 100)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

QImage solid(QColor colour, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

PetSprite cutout(const QImage& image)
{
    return {image, true, QStringLiteral("Test"), Species::cat, PetCutout::topEdge(image, 48, 40)};
}

// The pictures are built from the sprites and hands, so those two must stay declared before them.
// Each test gets a fixture of its own and so starts with no floaters.
class PetDrawingTest : public testing::Test {
protected:
    // One frame on a 2× canvas, as the panel draws it.
    QImage render(const PetDrawing::State& state, double time, const std::optional<PetBody::Rendered>& body = {},
                  const XPBursts& bursts = {})
    {
        // 600 × 400 pixels at ratio 2 make the 300 × 200 canvas. The ratio is set before the
        // painter opens, so that drawing happens in canvas points.
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PetDrawing::draw(painter, canvasSize, time, state, floaters, bursts, petHeight, body, pictures);
        return image;
    }
    // The colour at canvas point (x, y).
    static QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

    Sprites sprites{RoundedFont::choose()};
    HandFrames hands;
    PetDrawing::Pictures pictures{sprites, hands};
    Floaters floaters;
};

// The picture is in pixels, the body and feet in canvas points.
struct LayoutCase {
    const char* name;
    QSize picture;
    QSizeF body;
    QPointF feet;
};
class PetLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PetLayout, SizesTheBodyAndStandsItAboveTheBottomEdge)
{
    const LayoutCase& c = GetParam();
    // The picture's aspect times the pet height gives the width: 300 × 100 would be 300 wide, is
    // held to 224, and its height shrinks along to 224 / 3 = 74.667. The feet stand at 198 less
    // the depth below them, for the square 198 − 1.08 × 50 × 0.1132 = 191.887.
    const PetDrawing::Layout l = PetDrawing::layout(solid(Qt::red, c.picture.width(), c.picture.height()), canvasSize, petHeight);
    EXPECT_NEAR(l.size.width(), c.body.width(), 1e-3);
    EXPECT_NEAR(l.size.height(), c.body.height(), 1e-3);
    EXPECT_NEAR(l.feet.x(), c.feet.x(), 1e-3);
    EXPECT_NEAR(l.feet.y(), c.feet.y(), 1e-3);
}

// The depth below the feet is 1.08 × w/2 × sin 6.5°.
INSTANTIATE_TEST_SUITE_P(Cases, PetLayout, testing::Values(
    LayoutCase{"Square", {480, 480}, {100, 100}, {150, 191.887}},
    LayoutCase{"ThreeToOneHitsTheCap", {300, 100}, {224, 74.667}, {150, 198 - 1.08 * 112 * 0.11320321376790672}},
    // Under 2 pixels high counts as 1: the aspect is the width in pixels.
    LayoutCase{"OnePixelHigh", {2, 1}, {200, 100}, {150, 198 - 1.08 * 100 * 0.11320321376790672}},
    LayoutCase{"ZeroPixelsHigh", {0, 0}, {0, 100}, {150, 198}}),
    [](const auto& info) { return std::string(info.param.name); });

// A tall, turned, scaled picture, as the body is drawn: in strips to the very pixels of one fill,
// at every pixel ratio, under a clip of the painter's own and with the widget's offset.
TEST(DrawImageInStrips, DrawsTheVeryPixelsOfOneFill)
{
    QImage picture(300, 420, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(200, 120, 40, 230));
        p.drawEllipse(QRectF(10, 10, 280, 400));
        p.setBrush(QColor(40, 90, 220));
        p.drawRect(QRectF(60, 100, 30, 250));
    }
    // At ratio 2 the 300 × 420 pixels measure 150 × 210 points, just the size of the target, so
    // the scaling left over comes from the painter and the image's ratio.
    picture.setDevicePixelRatio(2);
    const auto paint = [&](double ratio, bool strips, bool clipped) {
        QImage image(static_cast<int>(260 * ratio), static_cast<int>(300 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The clip is set before the move, turn and scale, so it stays upright in the widget's
        // coordinates while the picture turns beneath it. Its fractional edges fall between
        // pixels.
        if (clipped)
            p.setClipRect(QRectF(20.25, 30.5, 150, 170));
        p.translate(130.3, 270.7);
        p.rotate(-3.7);
        p.scale(1.04, 0.97);
        // The origin lies at the middle of the target's bottom edge, so the picture turns and
        // stretches about its feet.
        const QRectF target(-75, -210, 150, 210);
        if (strips)
            PetDrawing::drawImageInStrips(p, target, picture);
        else
            p.drawImage(target, picture);
        return image;
    };
    for (const double ratio : {1.0, 1.5, 2.0})
        for (const bool clipped : {false, true}) {
            const QImage strips = paint(ratio, true, clipped);
            EXPECT_EQ(strips, paint(ratio, false, clipped)) << ratio << (clipped ? " clipped" : "");
            // Two empty images would be equal as well; a nearly opaque middle pixel shows that
            // something was drawn.
            EXPECT_GT(qAlpha(strips.pixel(strips.width() / 2, strips.height() / 2)), 200);
        }
}

// A picture with a wide transparent border, small and tall, turned, scaled and faded: drawn with
// its visible pixels given, to the very pixels of one plain fill.
TEST(DrawImageInStrips, LeavesOutOnlyTransparencyGivenTheVisiblePixels)
{
    for (const int height : {60, 420})
        for (const double ratio : {1.0, 1.5, 2.0})
            for (const double turn : {0.0, -3.7, 8.9}) {
                QImage picture(300, height, QImage::Format_ARGB32_Premultiplied);
                picture.fill(Qt::transparent);
                {
                    QPainter p(&picture);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setBrush(QColor(200, 120, 40, 230));
                    p.drawEllipse(QRectF(70.3, height * 0.2, 97.4, height * 0.5));
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(40, 90, 220));
                    // A single pixel at column 200, well apart from the ellipse that ends near
                    // column 168. Bounds that overlooked it would cut it off.
                    p.drawRect(QRect(200, height / 3, 1, 1));
                }
                const QRect visible = PetDrawing::visiblePixels(picture);
                // QRect's right edge is its last column, not one past it, so the lone pixel gives
                // exactly 200.
                ASSERT_EQ(visible.right(), 200);
                const auto paint = [&](const std::optional<QRect>& shown) {
                    QImage image(static_cast<int>(260 * ratio), static_cast<int>(300 * ratio), QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    // A coloured, half transparent ground instead of an empty one: a pixel blended
                    // twice or skipped at a strip's edge then changes the result.
                    image.fill(QColor(10, 200, 90, 120));
                    QPainter p(&image);
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    p.setOpacity(0.8);
                    p.translate(130.3, 270.7);
                    p.rotate(turn);
                    p.scale(0.77, 0.97);
                    const QRectF target(-100, -height / 2.0, 200, height / 2.0);
                    PetDrawing::drawImageInStrips(p, target, picture, shown);
                    return image;
                };
                // Without a rectangle the whole picture is drawn, which serves as the reference
                // for the trimmed drawing.
                EXPECT_EQ(paint(visible), paint(std::nullopt)) << height << " " << ratio << " " << turn;
            }
    QImage clear(4, 4, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(PetDrawing::visiblePixels(clear).isEmpty());
}

TEST(PetDrawingTints, WrapAroundTheSixColours)
{
    EXPECT_EQ(PetDrawing::burstTint(7), PetDrawing::burstTints[1]);
    EXPECT_EQ(PetDrawing::burstTint(6), PetDrawing::burstTints[0]);
    // A plain C++ remainder of −1 by 6 is −1, which would read before the array, so negative
    // numbers have to be wrapped up to 5.
    EXPECT_EQ(PetDrawing::burstTint(-1), PetDrawing::burstTints[5]);
}

TEST(PetDrawingHandSize, FitsTheBodyWidthUnderEightyPercentOfItsHeight)
{
    const QSizeF pet(100, 100);
    // At the full body width of 100 this hand is 50 high, under the limit of 80, so the width
    // decides. The next one would be 200 high, so it is cut to 80 and its width follows to 40.
    EXPECT_EQ(PetDrawing::handSize(HandLook::still(solid(Qt::red, 200, 100)), pet), QSizeF(100, 50));
    EXPECT_EQ(PetDrawing::handSize(HandLook::still(solid(Qt::red, 100, 200)), pet), QSizeF(40, 80));
    EXPECT_EQ(PetDrawing::handSize(HandLook::painted({solid(Qt::red, 100, 100)}), pet), QSizeF(80, 80));
    // Without frames there is no aspect to go by, and the size must come out as zero rather than
    // as a division by nothing.
    EXPECT_EQ(PetDrawing::handSize(HandLook::painted({}), pet), QSizeF(0, 0));
    EXPECT_EQ(PetDrawing::handSize(HandLook::emoji(), QSizeF(50, 100)), QSizeF(45, 45));
}

TEST_F(PetDrawingTest, GloomZeroAddsNothingAndASmallGloomShadesWithoutRain)
{
    PetDrawing::State state{cutout(disc(QColor(220, 60, 60))), Mood::Activity::awake, since, 0, {}, true};
    // All three frames show the same moment, and the last field of the state holds the awake pet
    // still, so gloom is the one difference between them.
    const QImage clear = render(state, since + 10);
    state.gloom = 0.01;
    const QImage faint = render(state, since + 10);
    state.gloom = 0.8;
    const QImage gloomy = render(state, since + 10);
    keepRender(clear, QStringLiteral("pet-gloom-0"));
    keepRender(gloomy, QStringLiteral("pet-gloom-0.8"));

    // The body's middle: untouched at gloom 0, a little greyer at 0.01.
    const QColor plain = at(clear, 150, 141);
    EXPECT_NEAR(plain.red(), 220, 3);
    EXPECT_NEAR(plain.green(), 60, 3);
    const QColor tinted = at(faint, 150, 141);
    // Red minus green measures how colourful the disc is. It starts near 220 − 60 = 160; a gloom
    // of 0.01 must lower it, yet leave it above 140.
    EXPECT_LT(tinted.red() - tinted.green(), plain.red() - plain.green());
    EXPECT_GT(tinted.red() - tinted.green(), 140);

    // The rain's strokes are the only blue over the red body's upper half.
    const auto rainPixels = [](const QImage& image) {
        // The bounds are canvas points doubled into pixels. The body is 100 wide around x = 150
        // and its top is near y = 92, so 100 to 200 by 92 to 142 is its upper half.
        int count = 0;
        for (int y = 2 * 92; y < 2 * 142; ++y)
            for (int x = 2 * 100; x < 2 * 200; ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.alpha() > 128 && c.blue() > c.red() + 10;
            }
        return count;
    };
    EXPECT_GT(rainPixels(gloomy), 200);
    EXPECT_EQ(rainPixels(faint), 0);
}

TEST_F(PetDrawingTest, StillHoldsAwakeAndSleepyButNotPetted)
{
    PetDrawing::State state{cutout(disc(QColor(220, 60, 60))), Mood::Activity::awake, since, 0.6, {}, true};
    // The two moments are 0.7 seconds apart at gloom 0.6, so what the gloom draws has to stand
    // still along with the body.
    EXPECT_EQ(render(state, since + 3), render(state, since + 3.7));

    state.activity = Mood::Activity::sleepy;
    EXPECT_EQ(render(state, since + 3), render(state, since + 3.7));

    state.activity = Mood::Activity::petted;
    EXPECT_NE(render(state, since + 3), render(state, since + 3.7));
}

TEST_F(PetDrawingTest, PaintedHandShowsItsOnlyFrameAndNoHandWithoutFrames)
{
    PetDrawing::State state{cutout(disc(QColor(220, 60, 60))), Mood::Activity::petted, since, 0, {}, false};
    const double time = since + 2;
    const QImage bare = render(state, time);
    state.hand = HandLook::painted({});
    // A painted hand with an empty list of frames must draw exactly what a state without a hand
    // draws, not fail on a missing first frame.
    EXPECT_EQ(render(state, time), bare);

    state.hand = HandLook::painted({solid(QColor(40, 160, 70), 100, 100)});
    const QImage oneFrame = render(state, time);
    keepRender(oneFrame, QStringLiteral("pet-painted-one-frame"));
    // Above the head the hand's own green shows, unmixed with any other frame.
    int green = 0;
    // Seventy samples one point apart down the middle column, from well above the head to a little
    // below its resting top near y = 92.
    for (int y = 40; y < 110; ++y) {
        const QColor c = at(oneFrame, 150, y);
        if (c.alpha() > 250 && std::abs(c.green() - 160) < 6 && std::abs(c.red() - 40) < 6)
            ++green;
    }
    EXPECT_GT(green, 20);
}

TEST_F(PetDrawingTest, PaintedFramesCrossFadeByPress)
{
    PetDrawing::State state{cutout(disc(QColor(220, 60, 60))), Mood::Activity::petted, since, 0, {}, false};
    // One frame has no blue and the other no green, so an opaque pixel holding more than 40 of
    // both can only be a mix.
    state.hand = HandLook::painted({solid(QColor(0, 200, 0), 100, 100), solid(QColor(0, 0, 200), 100, 100)});
    // Over a stroke the press runs through its range, so some moment mixes both frames.
    bool mixed = false;
    for (double t = since + 1; t < since + 2.3 && !mixed; t += 0.05) {
        // The point lies some 30 points above the body's resting top, where the hand covers the
        // canvas and the red body doesn't interfere.
        const QColor c = at(render(state, t), 150, 60);
        mixed = c.alpha() > 250 && c.green() > 40 && c.blue() > 40;
    }
    EXPECT_TRUE(mixed);
}

// The mix, per 8-bit channel (256 − a) × s + a × t over 256 with a = f in 256ths, whether made
// afresh, kept, or written over the last mix's pixels; a mix still held is never written over.
TEST(HandFramesCrossFade, MixesEveryChannelAndLeavesAHeldMixAlone)
{
    QImage from(7, 5, QImage::Format_ARGB32_Premultiplied), to(7, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Varied colours with alpha never below the largest colour channel, as premultiplied
            // pixels require. Odd columns of one picture and odd rows of the other are opaque, so
            // opaque and translucent pixels meet in every pairing.
            const int v = (x * 37 + y * 91) % 256, w = 255 - (x * 53 + y * 17) % 256;
            from.setPixel(x, y, qRgba(v / 2, v / 3, v, std::max(v, 255 * (x % 2))));
            to.setPixel(x, y, qRgba(w, w / 4, w / 2, std::max(w, 255 * (y % 2))));
        }
    HandFrames hands;
    QImage held;
    // In 256ths these are 0, 77, 128, 197 and 256. The first rounds down to the plain first
    // picture and the last gives the second picture whole.
    for (const double f : {0.0015, 0.3, 0.5, 0.77, 1.0}) {
        const int a = static_cast<int>(std::lround(f * 256));
        // A deep copy, since a plain assignment would share the pixels and change along with them
        // if a later mix were written over the held one. In the first round both are null images
        // and compare equal.
        const QImage heldBefore = held.copy();
        const QImage mixed = hands.crossFaded(from, to, f);
        // The same request again must give the same pixels, and so must the static function, which
        // has no object to keep a mix in.
        EXPECT_EQ(hands.crossFaded(from, to, f), mixed) << f;
        EXPECT_EQ(HandFrames::crossFade(from, to, f), mixed) << f;
        EXPECT_EQ(held, heldBefore) << f;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    // The raw 32-bit pixel is read, so the four shifts pick out blue, green, red
                    // and alpha as stored, still premultiplied.
                    const auto channel = [&](const QImage& image) { return (image.pixel(x, y) >> shift) & 0xff; };
                    // Pixel (1, 0) has blue 37 in the first picture and 101 in the second; at f =
                    // 0.5 that is (128 × 37 + 128 × 101) >> 8 = 69. The shift drops the fraction
                    // instead of rounding.
                    ASSERT_EQ(channel(mixed), ((256 - a) * channel(from) + a * channel(to)) >> 8) << f << " " << x << "," << y;
                }
        // Held into the next round, so the next mix is made while this one is still in use.
        held = mixed;
    }
    EXPECT_EQ(HandFrames::crossFade(from, to, 0.0009), from);
}

// A frame is the very same pixels whether its pictures are made for it or kept from the frames
// before: kept sprites, shadowed hand frames and their mixes change nothing on screen.
struct KeptCase { const char* name; Mood::Activity activity; double gloom; int hand; bool bursts; double scale; };
class PetDrawingKept : public testing::TestWithParam<KeptCase> {};

TEST_P(PetDrawingKept, FramesMatchFramesDrawnFromFreshPictures)
{
    const KeptCase& c = GetParam();
    const PetSprite cat = cutout(*DefaultPet::image(480));
    std::optional<HandLook> hand;
    // 1 stands for the painted hand, 2 for the emoji, and 0 leaves the state without a hand.
    if (c.hand == 1)
        hand = HandLook::painted(HandPainter::stages(HandProfile::standard(), 256, HandPainter::stageCount));
    else if (c.hand == 2)
        hand = HandLook::emoji();
    const PetDrawing::State state{cat, c.activity, since, c.gloom, hand, false};
    PetBody bodies;
    // One body render serves both sets of pictures, so a difference can only come from the sprites
    // and hand frames.
    const std::optional<PetBody::Rendered> body = bodies.image(cat, petHeight, c.gloom);
    XPBursts bursts;
    // Eight bursts start between 1.0 and 1.7 seconds after the petting began, inside the 2.5
    // seconds drawn, so they overlap.
    if (c.bursts)
        for (int i = 0; i < 8; ++i)
            bursts.add(i + 1, since + 1 + 0.1 * i);
    const std::optional<Floaters::Kind> emitting = c.activity == Mood::Activity::petted ? std::optional(Floaters::Kind::heart)
                                                   : c.activity == Mood::Activity::sleepy ? std::optional(Floaters::Kind::zee)
                                                                                          : std::nullopt;
    Floaters floaters;
    // The floaters are read here but not ticked, so drawing one moment twice shows the same
    // floaters both times.
    const auto frame = [&](double time, PetDrawing::Pictures& pictures) {
        QImage image = PetDrawing::canvas(canvasSize, c.scale);
        QPainter painter(&image);
        PetDrawing::draw(painter, canvasSize, time, state, floaters, bursts, petHeight, body, pictures);
        return image;
    };
    // Qt draws an outlined text a little differently the first time its glyphs are drawn, so the
    // frames are drawn once before: both sets of pictures then meet the glyphs as seen.
    Sprites seenSprites{RoundedFont::choose()};
    HandFrames seenHands;
    PetDrawing::Pictures seen{seenSprites, seenHands};
    for (double time = since; time < since + 2.5; time += 1.0 / 24) {
        floaters.tick(time, emitting);
        frame(time, seen);
    }

    // The second pass starts without floaters, as the first did. Without this it would tick back
    // to the start time with the first pass's floaters still there.
    floaters = {};
    Sprites sprites{RoundedFont::choose()};
    HandFrames hands;
    PetDrawing::Pictures kept{sprites, hands};
    int differing = 0;
    for (double time = since; time < since + 2.5; time += 1.0 / 24) {
        floaters.tick(time, emitting);
        // Made anew for every frame, so nothing drawn earlier can be reused, while the kept set
        // above lives through the whole loop.
        Sprites freshSprites{RoundedFont::choose()};
        HandFrames freshHands;
        PetDrawing::Pictures fresh{freshSprites, freshHands};
        const QImage warm = frame(time, kept);
        // Each differing frame adds 1, so the run goes on to the end and the failure tells how
        // many frames were off.
        differing += warm != frame(time, fresh);
        // Holds for the last frame alone, so one picture per case is kept.
        if (time + 1.0 / 24 >= since + 2.5)
            keepRender(warm, QStringLiteral("pet-kept-%1").arg(c.name));
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PetDrawingKept, testing::Values(
    KeptCase{"Idle1x", Mood::Activity::awake, 0, 0, false, 1},
    KeptCase{"Idle2x", Mood::Activity::awake, 0, 0, false, 2},
    KeptCase{"PettedPaintedHandHeartsBursts2x", Mood::Activity::petted, 0, 1, true, 2},
    KeptCase{"GloomyEmojiHand1x", Mood::Activity::petted, 0.4, 2, false, 1},
    KeptCase{"AsleepMarks1x", Mood::Activity::sleepy, 0, 0, false, 1},
    KeptCase{"AsleepMarks2x", Mood::Activity::sleepy, 0, 0, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetDrawingTest, EmojiHandAndFramedPhotoDraw)
{
    // The false marks the sprite as no cutout, so it is drawn as a framed photo. At 120 × 100
    // pixels its body is 120 points wide.
    PetDrawing::State state{{solid(QColor(60, 120, 220), 120, 100), false, QStringLiteral("Photo"), Species::dog, {0}},
                            Mood::Activity::petted, since, 0.3, HandLook::emoji(), false};
    const QImage image = render(state, since + 2);
    keepRender(image, QStringLiteral("pet-framed-emoji"));
    // The frame's white stroke on the photo's left edge.
    const PetDrawing::Layout l = PetDrawing::layout(state.sprite.image, canvasSize, petHeight);
    // Half a point inside the left edge, at x = 150 − 60 + 0.5 = 90.5. The photo's own blue has a
    // lightness of (220 + 60) / 2 = 140, so more than 200 must be the stroke.
    EXPECT_GT(at(image, 150 - l.size.width() / 2 + 0.5, l.feet.y() - 30).lightness(), 200);
    // The emoji draws something above the photo's top.
    int drawn = 0;
    for (int y = 20; y < int(l.feet.y() - l.size.height()); ++y)
        drawn += at(image, 150, y).alpha() > 128;
    EXPECT_GT(drawn, 5);
}

TEST_F(PetDrawingTest, AStalePreRenderIsIgnoredAndTheBodyDrawnLive)
{
    const PetSprite red = cutout(disc(QColor(220, 60, 60)));
    const PetSprite blue = cutout(disc(QColor(60, 60, 220)));
    PetBody bodies;
    // Three pre-renders: one of another picture, one of the right picture at height 80 instead of
    // 100, and one that matches the frame on both counts.
    const std::optional<PetBody::Rendered> forBlue = bodies.image(blue, petHeight, 0);
    const std::optional<PetBody::Rendered> smaller = bodies.image(red, 80, 0);
    const std::optional<PetBody::Rendered> fitting = bodies.image(red, petHeight, 0);
    ASSERT_TRUE(forBlue && smaller && fitting);

    const PetDrawing::State state{red, Mood::Activity::awake, since, 0, {}, true};
    // Had the blue body been used, red would be near 60 here instead of matching the live drawing.
    EXPECT_EQ(at(render(state, since, forBlue), 150, 141).red(), at(render(state, since), 150, 141).red());
    EXPECT_GT(at(render(state, since, smaller), 150, 141).red(), 200);
    // The fitting pre-render stands where the live body would.
    const QColor pre = at(render(state, since, fitting), 150, 141), live = at(render(state, since), 150, 141);
    EXPECT_NEAR(pre.red(), live.red(), 3);
    EXPECT_NEAR(pre.blue(), live.blue(), 3);
}

TEST(PetBodyCache, KeepsFourByPictureSizeAndGloomStep)
{
    PetBody bodies;
    const PetSprite pet = cutout(disc(Qt::red));
    const std::optional<PetBody::Rendered> first = bodies.image(pet, 100, 0.01);   // step 0.5 rounds to 1
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gloom, 1);
    EXPECT_EQ(first->image.size(), QSize(232, 232));
    // Gloom is kept in fiftieths: 0.019 × 50 = 0.95 rounds to step 1, like 0.01 before it. The
    // equal cache key shows that the same image came back without a new render.
    EXPECT_EQ(bodies.image(pet, 100, 0.019)->image.cacheKey(), first->image.cacheKey());
    EXPECT_EQ(bodies.kept().size(), 1u);

    // The same pixels in another picture object are another picture.
    const PetSprite copy = cutout(pet.image.copy());
    EXPECT_NE(bodies.image(copy, 100, 0.01)->image.cacheKey(), first->image.cacheKey());
    ASSERT_TRUE(bodies.image(pet, 90, 0.01));
    ASSERT_TRUE(bodies.image(pet, 100, 0.5));
    // The four are the first render, the copied picture, the height of 90 and the gloom of 0.5.
    EXPECT_EQ(bodies.kept().size(), 4u);
    // A hit leaves the order alone; a fifth drops the oldest.
    EXPECT_EQ(bodies.image(pet, 100, 0.01)->image.cacheKey(), first->image.cacheKey());
    // Gloom 1 is step 50 and goes to the front. The first render drops out although it was asked
    // for just now, because the order follows when a render was made, not when it was last used.
    ASSERT_TRUE(bodies.image(pet, 100, 1));
    EXPECT_EQ(bodies.kept().size(), 4u);
    EXPECT_EQ(bodies.kept().front().gloom, 50);
    for (const PetBody::Rendered& kept : bodies.kept())
        EXPECT_NE(kept.image.cacheKey(), first->image.cacheKey());
}

TEST(PetBodyCache, AFailedRenderKeepsNothing)
{
    PetBody bodies;
    // A height of a million points gives no render. The failure isn't stored either, so it takes
    // none of the four places.
    EXPECT_FALSE(bodies.image(cutout(disc(Qt::red)), 1e6, 0));
    EXPECT_TRUE(bodies.kept().empty());
}

TEST_F(PetDrawingTest, BurstsAndHeartsOfTheBuiltInPet)
{
    const std::optional<QImage> cat = DefaultPet::image(480);
    ASSERT_TRUE(cat);
    PetDrawing::State state{cutout(*cat), Mood::Activity::petted, since, 0, HandLook::emoji(), false};
    XPBursts bursts;
    // The bursts start from 1.4 to 1.75 seconds in, so all eight are under way in the frame drawn
    // at 1.8.
    for (int i = 0; i < 8; ++i)
        bursts.add(i + 1, since + 1.4 + 0.05 * i);
    // Hearts come into being through these ticks, so a frame at 1.8 seconds without them would
    // have none to show.
    for (double t = since; t < since + 1.8; t += 0.1)
        floaters.tick(t, Floaters::Kind::heart);
    PetBody bodies;
    const QImage image = render(state, since + 1.8, bodies.image(state.sprite, petHeight, 0), bursts);
    keepRender(image, QStringLiteral("pet-petted-bursts"));
    // Bursts show tinted pixels outside the body, and the hearts given their pink.
    int tinted = 0, pink = 0;
    // Every second pixel each way gives one sample per canvas point. Halving x turns it back into
    // points, to measure the distance from the middle at 150.
    for (int y = 0; y < 400; y += 2)
        for (int x = 0; x < 600; x += 2) {
            const QColor c = image.pixelColor(x, y);
            tinted += c.alpha() > 200 && c.saturation() > 100 && std::abs(x / 2 - 150) > 70;
            pink += c.alpha() > 200 && c.red() > 230 && c.green() < 90 && c.blue() > 60;
        }
    EXPECT_GT(tinted, 20);
    EXPECT_GT(pink, 5);
}

// A gloomy petted cat with the emoji hand and hearts: every layer of a frame.
struct FrameCase { const char* name; Mood::Activity activity; double gloom; bool hand; double time; };
// Takes the sprites, hands and floaters from the drawing fixture and adds a case, so that a frame
// and its footprint are asked for with the same inputs.
class PetDrawingFrames : public PetDrawingTest, public testing::WithParamInterface<FrameCase> {
protected:
    PetDrawing::State state() const
    {
        const FrameCase& c = GetParam();
        std::optional<HandLook> hand;
        if (c.hand)
            hand = HandLook::emoji();
        return {cat, c.activity, since, c.gloom, hand, false};
    }
    const PetSprite cat = cutout(*DefaultPet::image(480));
    void riseHearts()
    {
        for (double t = since; t < GetParam().time; t += 0.1)
            floaters.tick(t, Floaters::Kind::heart);
    }
    QImage draw(double scale)
    {
        // Rounded up, so that a fractional scale can't cut off the canvas's last row or column.
        const QSize pixels(static_cast<int>(std::ceil(canvasSize.width() * scale)), static_cast<int>(std::ceil(canvasSize.height() * scale)));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PetDrawing::draw(painter, canvasSize, GetParam().time, state(), floaters, {}, petHeight, {}, pictures);
        return image;
    }
};

TEST_P(PetDrawingFrames, TheFootprintHoldsEveryDrawnPixel)
{
    const QImage image = draw(2);
    // The arguments must match those of the drawing above, with the same missing bursts and body
    // and the same scale, or the two would describe different frames.
    const PetDrawing::Footprint print = PetDrawing::footprint(canvasSize, GetParam().time, state(), floaters, {}, petHeight, 2);
    // The extent is in canvas points; doubled it is in pixels, and rounding outwards counts a
    // partly covered pixel as inside.
    const QRect extent = QRectF(print.extent.topLeft() * 2, print.extent.size() * 2).toAlignedRect();
    // Starts empty and grows by each pixel that isn't fully transparent, ending as the bounding
    // box of the drawing.
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(extent.contains(drawn)) << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    // The limit is 0.6 × 300 × 200 = 36000 square points, so a footprint that simply claimed the
    // whole canvas would fail.
    EXPECT_LT(print.extent.width() * print.extent.height(), 0.6 * canvasSize.width() * canvasSize.height());
}

// A tenth of a millisecond moves nothing by a device pixel; a moment later the pet has moved.
TEST_P(PetDrawingFrames, TheFootprintChangesOnlyWithAVisibleMove)
{
    const double t = GetParam().time;
    // State and floaters stay the same between calls, so only the time can change the marks.
    const auto at = [&](double time) { return PetDrawing::footprint(canvasSize, time, state(), floaters, {}, petHeight, 2).marks; };
    EXPECT_EQ(at(t + 0.0001), at(t));
    EXPECT_NE(at(t + 0.8), at(t));
}

// The hop's moment is worked out, not fixed: floor(1000 / 9) = 111 picks the hop, and the frame is
// drawn a quarter of a second after its start. The other cases count from the start of the
// activity.
INSTANTIATE_TEST_SUITE_P(Cases, PetDrawingFrames, testing::Values(
    FrameCase{"Awake", Mood::Activity::awake, 0, false, since + 2.3},
    FrameCase{"AwakeInAHop", Mood::Activity::awake, 0, false, PetAnimator::hopStart(std::floor(since / 9)) + 0.25},
    FrameCase{"GloomyRain", Mood::Activity::awake, 0.6, false, since + 1.1},
    FrameCase{"PettedWithTheHand", Mood::Activity::petted, 0.2, true, since + 1.8}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
