/*
 * Paints hands with HandPainter and checks the returned QImages by their pixels: size, format,
 * transparent margins, mirroring and skin colour. To know where a part of the hand should land,
 * the tests rebuild the painter's geometry from a clamped profile passed through
 * HandPainter::proportions, then a Frame for the scale and left edge and an Anatomy for the lower
 * end at a given curl. A change to that mapping therefore has to be made in the tests too. Two
 * further groups cover HandCutout, which turns raw bytes into a picture, and the equality of
 * PaintedHand. One test only saves a contact sheet for people.
 */
#include "Kit/Hand/HandPainter.h"

#include "Kit/Hand/Anatomy.h"
#include "Kit/Hand/Canvas.h"
#include "Kit/Hand/Frame.h"
#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/PaintedHand.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Reads the fourth byte of a pixel, which is alpha in the RGBA8888 layout. Other formats would
// give a wrong channel, and neither coordinate is checked against the picture.
int alphaAt(const QImage& image, int x, int y)
{
    return image.constScanLine(y)[4 * x + 3];
}

// Gives 0 exactly when the whole row is transparent, so one comparison can rule out a stray pixel
// in it.
int maxAlphaOfRow(const QImage& image, int y)
{
    int best = 0;
    for (int x = 0; x < image.width(); ++x)
        best = std::max(best, alphaAt(image, x, y));
    return best;
}

HandProfile sided(HandProfile::Side side)
{
    HandProfile p = HandProfile::standard();
    p.side = side;
    return p;
}

}   // namespace

TEST(HandPainterTest, StagesShareOneSizeFromOpenToCurled)
{
    // Six stages run from curl 0 to curl 1 in equal steps, so stage i has curl i / 5. That is why
    // stages[3] is compared with a render at 0.6 below.
    const std::vector<QImage> stages = HandPainter::stages(HandProfile::standard(), 256, HandPainter::stageCount);
    ASSERT_EQ(stages.size(), 6u);
    for (const QImage& stage : stages) {
        EXPECT_EQ(stage.height(), 256);
        EXPECT_EQ(stage.size(), stages[0].size());
        EXPECT_EQ(stage.format(), QImage::Format_RGBA8888_Premultiplied);
    }
    EXPECT_NE(stages.front(), stages.back());
    EXPECT_EQ(stages[3], HandPainter::render(HandProfile::standard(), 256, 0.6));
    // Fewer than two stages cannot show both ends, so counts of 0, 1 and -4 each give two
    // pictures.
    for (const int count : {0, 1, -4})
        EXPECT_EQ(HandPainter::stages(HandProfile::standard(), 64, count).size(), 2u) << count;
    // Heights that are too small are raised to 48 rows, negative ones included.
    EXPECT_EQ(HandPainter::render(HandProfile::standard(), 10, HandPainter::tileCurl).height(), 48);
    EXPECT_EQ(HandPainter::render(HandProfile::standard(), -3, 0.3).height(), 48);
}

TEST(HandPainterTest, EveryStageHangsDownToTwoRowsAboveTheBottom)
{
    // The drawing's proportions differ from the profile's own, so positions must be worked out
    // from these and not from the standard profile.
    const HandProfile drawing = HandPainter::proportions(HandProfile::standard().clamped());
    const Frame frame(drawing, 256);
    const std::vector<QImage> stages = HandPainter::stages(HandProfile::standard(), 256, 6);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const QImage& stage = stages[i];
        const int h = stage.height();
        // Of 256 rows, row 253 still shows the hand, row 254 holds at most a soft edge and row 255
        // is empty.
        EXPECT_GT(maxAlphaOfRow(stage, h - 3), 100);
        EXPECT_LT(maxAlphaOfRow(stage, h - 2), 40);   // antialiasing at most
        EXPECT_EQ(maxAlphaOfRow(stage, h - 1), 0);
        // The forearm fades out towards the top edge: nothing above three tenths of the way to the wrist.
        const Anatomy anatomy(drawing, static_cast<double>(i) / 5);
        // Row h - 2 lies at the anatomy's bottom, so going up h - 2 rows gives the height of the
        // top edge in hand units. The wrist is at 0 there, and the negated value is the distance
        // from the top edge down to it.
        const double wrist = -((2.0 - h) / frame.scale + anatomy.bottom());
        int faded = 0;
        // The centre of row y is y + 0.5, so this asks whether the next row's centre is still
        // within the faded part. With the wrist 100 rows down the loop stops at 29, because 29.5
        // is below 30 and 30.5 is not; rows 0 to 29 must then be empty.
        while (((faded + 1.5) / frame.scale) / wrist < 0.3)
            ++faded;
        // Without this a wrong scale could leave the loop below with hardly a row to check.
        ASSERT_GT(faded, 5);
        for (int y = 0; y <= faded; ++y)
            EXPECT_EQ(maxAlphaOfRow(stage, y), 0) << "stage " << i << " row " << y;
        // At the wrist itself the fade must be over, or nearly so.
        EXPECT_GT(maxAlphaOfRow(stage, static_cast<int>(wrist * frame.scale)), 200);
    }
}

TEST(HandPainterTest, ARightHandHasItsThumbToTheRightAndALeftHandIsItsMirror)
{
    const HandProfile right = sided(HandProfile::Side::right);
    const QImage r = HandPainter::render(right, 256, 0.3);
    const HandProfile drawing = HandPainter::proportions(right.clamped());
    const Frame frame(drawing, 256);
    // The pixel column of hand coordinate 0, from which the reach to either side is measured.
    const int middle = static_cast<int>((0 - frame.left) * frame.scale);
    int leftmost = r.width(), rightmost = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (alphaAt(r, x, y) > 128) {
                // Only pixels more than half opaque count, so soft edges do not widen the hand.
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    // The thumb must reach over ten pixels further from the middle than the other side does.
    EXPECT_GT(rightmost - middle, middle - leftmost + 10);

    const QImage l = HandPainter::render(sided(HandProfile::Side::left), 256, 0.3);
    ASSERT_EQ(l.size(), r.size());
    // Sums the alpha differences between the left hand and the right hand read backwards, column x
    // against width - 1 - x.
    long difference = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            difference += std::abs(alphaAt(l, x, y) - alphaAt(r, r.width() - 1 - x, y));
    // The mirror need not be exact: on average a pixel may differ by less than half a step out of
    // 255, which leaves room for antialiasing.
    EXPECT_LT(static_cast<double>(difference) / (r.width() * r.height()), 0.5);
}

TEST(HandPainterTest, AStandardHandIsPremultipliedSkinAndPaintsAlikeEveryTime)
{
    const QImage image = HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl);
    EXPECT_EQ(image.height(), 512);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uchar* px = line + 4 * x;
            // In a premultiplied picture no colour channel can exceed alpha. ASSERT ends the test
            // at the first bad pixel instead of reporting thousands.
            ASSERT_LE(px[0], px[3]) << x << "," << y;
            ASSERT_LE(px[1], px[3]) << x << "," << y;
            ASSERT_LE(px[2], px[3]) << x << "," << y;
            // Colour is judged on fully opaque pixels only, where premultiplying has not scaled
            // the channels.
            if (px[3] == 255) {
                ++opaque;
                EXPECT_GE(px[0], px[2]) << "skin is warm at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, image.width() * image.height() / 5);
    // The middle of the back of the hand: opaque, skin-coloured.
    const HandProfile drawing = HandPainter::proportions(HandProfile::standard().clamped());
    const Anatomy anatomy(drawing, HandPainter::tileCurl);
    const Frame frame(drawing, 512);
    // The height of the picture's top edge in hand units. A point at height v falls in row (v -
    // top) * scale, which the next lines use for the point 0.55 below the wrist.
    const double top = (2.0 - 512) / frame.scale + anatomy.bottom();
    const uchar* palm = image.constScanLine(static_cast<int>((0.55 - top) * frame.scale))
                        + 4 * static_cast<int>((0 - frame.left) * frame.scale);
    EXPECT_EQ(palm[3], 255);
    EXPECT_GT(palm[0], palm[1]);
    EXPECT_GT(palm[1], palm[2]);
    EXPECT_GT(palm[0], 150);

    const QImage again = HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl);
    // Different cache keys show that the second render is a new image and not a shared copy, so
    // the equality below really compares pixels.
    EXPECT_NE(again.cacheKey(), image.cacheKey());
    EXPECT_EQ(again, image);
}

TEST(HandPainterTest, ACanvasThatCoversNothingIsTransparent)
{
    const Anatomy anatomy(HandPainter::proportions(HandProfile::standard()), 0);
    // The picture must still have the size asked for, 40 by 60, although no part of the hand falls
    // inside it.
    const QImage image = Canvas{anatomy, 40, 60, 50, QPointF(30, 30)}.paint();
    ASSERT_EQ(image.size(), QSize(40, 60));
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(maxAlphaOfRow(image, y), 0);
}

TEST(HandPainterTest, AnyProfileStillPaintsAHand)
{
    // Spoils the profile in several ways at once, and the curl below is NaN as well; render has to
    // bring all of it into range itself, since the caller does no clamping.
    HandProfile wild = HandProfile::standard();
    wild.skin = {std::numeric_limits<double>::quiet_NaN(), 2, -1};
    wild.palmWidth = std::numeric_limits<double>::infinity();
    wild.index.phalanges = {};
    wild.thumb.angle = -400;
    const QImage image = HandPainter::render(wild, 96, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(image.height(), 96);
    EXPECT_GT(maxAlphaOfRow(image, 96 - 3), 100);
}

// Not compared with anything: written for people to look at.
TEST(HandPainterTest, WritesTheStandardHandAndItsStagesForLooking)
{
    const QImage still = HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl);
    const std::vector<QImage> stages = HandPainter::stages(HandProfile::standard(), 256, HandPainter::stageCount);
    const int gap = 8;
    // Room for the still, a gap, then each stage followed by its own gap, so the sheet ends with
    // eight empty columns.
    QImage sheet(still.width() + gap + static_cast<int>(stages.size()) * (stages[0].width() + gap), 512,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(70, 90, 120));
    {
        // The inner block ends the painter before the sheet is saved; a QPainter should not be
        // active on an image that is being used elsewhere.
        QPainter painter(&sheet);
        painter.drawImage(0, 0, still);
        int x = still.width() + gap;
        for (const QImage& stage : stages) {
            painter.drawImage(x, 0, stage);
            x += stage.width() + gap;
        }
    }
    EXPECT_TRUE(sheet.save(QStringLiteral(TESSIV_BUILD_DIR "/painted-hand.png")));
}

TEST(HandCutoutTest, PictureFromBytesNeedsExactlyFourBytesAPixel)
{
    // Three by two pixels of four bytes make 24 bytes, each holding its own index so that a
    // shifted row would show.
    std::vector<std::uint8_t> bytes(4 * 3 * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    const std::optional<QImage> image = HandCutout::image(bytes, 3, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(image->constScanLine(1)[0], 12);   // the second row starts at the thirteenth byte
    EXPECT_EQ(image->constScanLine(1)[11], 23);
    EXPECT_FALSE(HandCutout::image(std::vector<std::uint8_t>(23), 3, 2));
    EXPECT_FALSE(HandCutout::image(std::vector<std::uint8_t>(25), 3, 2));
    // Zero bytes do match a size of 0 by 0, yet an empty picture is refused.
    EXPECT_FALSE(HandCutout::image({}, 0, 0));
    // The product 4 * -3 * -2 is 24, the very number of bytes given, so comparing the count alone
    // would let negative sizes through.
    EXPECT_FALSE(HandCutout::image(bytes, -3, -2));
    EXPECT_EQ(HandCutout::Failure().message(), "Couldn't find your hand in the photo. Try again?");
}

TEST(PaintedHandTest, EqualWithTheSamePictureAndAnEqualProfile)
{
    const QImage picture = HandPainter::render(HandProfile::standard(), 64, 0.3);
    const PaintedHand hand{picture, HandProfile::standard()};
    EXPECT_EQ(hand, (PaintedHand{picture, HandProfile::standard()}));
    EXPECT_EQ(hand, (PaintedHand{picture.copy(), HandProfile::standard()}));   // QImage compares its pixels
    HandProfile other = HandProfile::standard();
    other.palmLength = 1;
    // One differing profile field is enough to make two hands unequal, and so is a differing
    // picture with the same profile.
    EXPECT_NE(hand, (PaintedHand{picture, other}));
    EXPECT_NE(hand, (PaintedHand{HandPainter::render(HandProfile::standard(), 64, 0.9), HandProfile::standard()}));
}
