/*
 * Builds small video frames in memory, byte by byte, and checks the pictures that come out of
 * them. `frameOf` maps a frame and hands each plane to a fill function; the packed cases write two
 * known pixels through it, the YUV cases a repeating pattern. Each layout has to give the same
 * colours, whatever its byte or plane order. The last tests cover frames that give no picture and
 * scaling down into a box.
 */
#include "Platform/Camera/FrameImage.h"

#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Platform::FrameImage;
using Format = QVideoFrameFormat::PixelFormat;

// A frame of `format` whose planes are filled by `fill(plane, bytes, bytesPerLine, rows)`.
QVideoFrame frameOf(QVideoFrameFormat format, const std::function<void(int, uchar*, int, int)>& fill)
{
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    // The row count is the plane's size over its stride, so subsampled planes report their own
    // smaller height. A stride of 0 is divided as 1, and stride times rows is then 0.
    for (int p = 0; p < frame.planeCount(); ++p)
        fill(p, frame.bits(p), frame.bytesPerLine(p), frame.mappedBytes(p) / std::max(frame.bytesPerLine(p), 1));
    frame.unmap();
    return frame;
}

// Two pixels, red then blue, in the byte order `order` names (B, G, R, A as 0..3 of each pixel).
QVideoFrame twoPixels(Format format, std::array<int, 4> order, bool mirrored = false)
{
    QVideoFrameFormat f(QSize(2, 1), format);
    f.setMirrored(mirrored);
    return frameOf(f, [&](int, uchar* bytes, int, int) {
        // Red is 0, 0, 255, 255 in BGRA. With the order 3, 2, 1, 0 its bytes become 255, 255, 0,
        // 0, which is alpha, red, green, blue.
        const std::array<std::array<uchar, 4>, 2> bgra{{{0, 0, 255, 255}, {255, 0, 0, 255}}};
        for (int px = 0; px < 2; ++px)
            for (int i = 0; i < 4; ++i)
                bytes[px * 4 + i] = bgra[std::size_t(px)][std::size_t(order[std::size_t(i)])];
    });
}

struct PackedCase {
    const char* name;
    Format format;
    std::array<int, 4> order;   // which BGRA component each byte holds
};
class PackedFrame : public testing::TestWithParam<PackedCase> {};
TEST_P(PackedFrame, KeepsItsColoursInBgraOrder)
{
    const PackedCase& c = GetParam();
    const auto image = FrameImage::bgraImage(twoPixels(c.format, c.order));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so these comparisons also require an opaque pixel.
    EXPECT_EQ(image->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(1, 0), qRgb(0, 0, 255));
}
INSTANTIATE_TEST_SUITE_P(Cases, PackedFrame, testing::Values(
    PackedCase{"Bgra", Format::Format_BGRA8888, {0, 1, 2, 3}},
    PackedCase{"Bgrx", Format::Format_BGRX8888, {0, 1, 2, 3}},
    PackedCase{"Rgba", Format::Format_RGBA8888, {2, 1, 0, 3}},
    PackedCase{"Argb", Format::Format_ARGB8888, {3, 2, 1, 0}},
    PackedCase{"Xbgr", Format::Format_XBGR8888, {3, 0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameImage, TurnsAMirroredFrameBack)
{
    const auto image = FrameImage::bgraImage(twoPixels(Format::Format_BGRA8888, {0, 1, 2, 3}, true));
    ASSERT_TRUE(image);
    // The frame stores red first; turned back, blue comes first.
    EXPECT_EQ(image->pixel(0, 0), qRgb(0, 0, 255));
}

// Y 81, U 90, V 240 is red in the studio range of BT.601.
struct YuvCase {
    const char* name;
    Format format;
    std::function<void(int, uchar*, int, int)> fill;
};
class YuvFrame : public testing::TestWithParam<YuvCase> {};
TEST_P(YuvFrame, ReadsAsRed)
{
    const YuvCase& c = GetParam();
    const auto image = FrameImage::bgraImage(frameOf(QVideoFrameFormat(QSize(8, 4), c.format), c.fill));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(8, 4));
    // An odd column and an odd row away from the origin: with halved chroma this pixel takes its
    // colour from the second chroma row, and in the packed formats it is the second pixel of its
    // pair.
    const QRgb p = image->pixel(5, 3);
    // The exact result is near 255, 0, 0: red is about 1.164 * (81 - 16) + 1.596 * (240 - 128) =
    // 254. The margins leave room for rounding in the conversion.
    EXPECT_GT(qRed(p), 220);
    EXPECT_LT(qGreen(p), 40);
    EXPECT_LT(qBlue(p), 40);
}
void fillRepeated(uchar* bytes, int bytesPerLine, int rows, std::vector<uchar> pattern)
{
    // The pattern runs on over the row ends, so it stays in step only where the stride is a
    // multiple of its length.
    for (int i = 0; i < bytesPerLine * rows; ++i)
        bytes[i] = pattern[std::size_t(i) % pattern.size()];
}
INSTANTIATE_TEST_SUITE_P(Cases, YuvFrame, testing::Values(
    YuvCase{"Yuyv", Format::Format_YUYV, [](int, uchar* b, int l, int r) { fillRepeated(b, l, r, {81, 90, 81, 240}); }},
    YuvCase{"Uyvy", Format::Format_UYVY, [](int, uchar* b, int l, int r) { fillRepeated(b, l, r, {90, 81, 240, 81}); }},
    YuvCase{"Nv12", Format::Format_NV12,
            [](int p, uchar* b, int l, int r) { fillRepeated(b, l, r, p == 0 ? std::vector<uchar>{81} : std::vector<uchar>{90, 240}); }},
    YuvCase{"I420", Format::Format_YUV420P,
            [](int p, uchar* b, int l, int r) { fillRepeated(b, l, r, {uchar(p == 0 ? 81 : p == 1 ? 90 : 240)}); }},
    YuvCase{"Yv12", Format::Format_YV12,
            [](int p, uchar* b, int l, int r) { fillRepeated(b, l, r, {uchar(p == 0 ? 81 : p == 1 ? 240 : 90)}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameImage, AnswersNothingForFramesItCannotRead)
{
    EXPECT_FALSE(FrameImage::bgraImage(QVideoFrame()));
    const QVideoFrame odd = frameOf(QVideoFrameFormat(QSize(4, 4), Format::Format_AYUV),
                                    [](int, uchar* b, int l, int r) { std::memset(b, 0, std::size_t(l * r)); });
    EXPECT_FALSE(FrameImage::bgraImage(odd));
    // JPEG data opens with FF D8, so bytes of 7 cannot be decoded.
    const QVideoFrame junk = frameOf(QVideoFrameFormat(QSize(4, 4), Format::Format_Jpeg),
                                     [](int, uchar* b, int l, int r) { std::memset(b, 7, std::size_t(l * r)); });
    EXPECT_FALSE(FrameImage::bgraImage(junk));
}

TEST(FrameImage, FitsIntoABoxWithoutGrowing)
{
    QImage picture(1920, 1080, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // The wider side decides: 1920 to 960 halves both, giving 540 rows.
    EXPECT_EQ(FrameImage::fitted(picture, QSize(960, 960)).size(), QSize(960, 540));
    EXPECT_EQ(FrameImage::fitted(picture, QSize(4000, 4000)).size(), picture.size());
    EXPECT_EQ(FrameImage::fitted(picture, QSize(960, 960)).pixel(480, 270), QColor(Qt::green).rgb());
}

}   // namespace
