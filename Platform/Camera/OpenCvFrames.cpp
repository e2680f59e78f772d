/*
 * Turns a video frame into an upright ARGB32 picture and shrinks pictures, with OpenCV working
 * directly on Qt's pixel memory. A frame is mapped, its planes are measured against what the pixel
 * format needs, and only then are they converted into a new picture. JPEG frames go through Qt's
 * image reader instead. Matrices laid over planes and pictures own no pixels, so they must not
 * outlive the mapping or the QImage. Mirroring and bottom-up order are undone last, after
 * unmapping.
 */
#include "Platform/Camera/OpenCvFrames.h"

#include "Platform/Camera/FrameImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QVideoFrameFormat>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>

namespace Platform {

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// A read-only view of one plane of a mapped frame.
cv::Mat plane(const QVideoFrame& frame, int index, int rows, int cols, int type)
{
    // The matrix borrows the mapped memory, so it is valid only until unmap(). The stride is
    // passed along because rows may end in padding.
    return cv::Mat(rows, cols, type, const_cast<uchar*>(frame.bits(index)), std::size_t(frame.bytesPerLine(index)));
}

// The pixels start uninitialised, so a conversion has to write them all; the image is null when
// its memory cannot be allocated.
QImage blank(QSize size)
{
    return QImage(size, QImage::Format_ARGB32);
}

// bits() detaches a shared image first, so writes through the matrix reach this image alone.
cv::Mat matOf(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), std::size_t(image.bytesPerLine()));
}

// Three planes copied into the single block OpenCV's planar conversions read: luma, then the two
// quarter-size chroma planes in the order given.
cv::Mat planar(const QVideoFrame& frame, int first, int second)
{
    // At 640 × 480 the block has 720 rows of 640 bytes: luma takes rows 0 to 479, the first chroma
    // plane 480 to 599, the second 600 to 719.
    const int w = frame.width(), h = frame.height();
    cv::Mat block(h + h / 2, w, CV_8UC1);
    plane(frame, 0, h, w, CV_8UC1).copyTo(block.rowRange(0, h));
    const int cw = w / 2, ch = h / 2;
    for (int i = 0; i < 2; ++i) {
        const cv::Mat chroma = plane(frame, i == 0 ? first : second, ch, cw, CV_8UC1);
        // In that example the 120 full-width rows are viewed as 240 rows of 320, the plane's own
        // shape. This needs an even ch, hence the height divisible by 4 that wellMapped() asks
        // for.
        cv::Mat target = block.rowRange(h + i * ch / 2, h + (i + 1) * ch / 2).reshape(1, ch);
        chroma.copyTo(target);
    }
    return block;
}

std::optional<QImage> decodedJpeg(const QVideoFrame& frame)
{
    // fromRawData() copies nothing, so decoding has to finish while the frame is mapped.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(frame.bits(0)), frame.mappedBytes(0));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    // The limit counts megabytes: 8192 × 8192 × 4 / 1048576 = 256. A picture needing more fails to
    // decode.
    reader.setAllocationLimit(FrameImage::maximumSide * FrameImage::maximumSide * 4 / (1024 * 1024));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where each of blue, green, red and alpha sits in a packed pixel's bytes (Qt names the formats
// in memory order), and whether the fourth byte is padding.
struct Packed {
    std::array<int, 4> from;
    bool opaque = false;
};
// Entry i of `from` is the source byte for target byte i. ARGB8888 holds alpha, red, green, blue,
// so blue comes from byte 3 and alpha from byte 0: {3, 2, 1, 0}.
std::optional<Packed> packedLayout(Format format)
{
    switch (format) {
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
        return Packed{{0, 1, 2, 3}};
    case Format::Format_BGRX8888:
        return Packed{{0, 1, 2, 3}, true};
    case Format::Format_RGBA8888:
        return Packed{{2, 1, 0, 3}};
    case Format::Format_RGBX8888:
        return Packed{{2, 1, 0, 3}, true};
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
        return Packed{{3, 2, 1, 0}};
    case Format::Format_XRGB8888:
        return Packed{{3, 2, 1, 0}, true};
    case Format::Format_ABGR8888:
        return Packed{{1, 2, 3, 0}};
    case Format::Format_XBGR8888:
        return Packed{{1, 2, 3, 0}, true};
    default:
        return std::nullopt;
    }
}

std::optional<QImage> converted(const QVideoFrame& frame)
{
    const int w = frame.width(), h = frame.height();
    QImage out = blank(frame.size());
    if (out.isNull())
        return std::nullopt;
    cv::Mat target = matOf(out);
    if (const std::optional<Packed> layout = packedLayout(frame.pixelFormat())) {
        const cv::Mat source = plane(frame, 0, h, w, CV_8UC4);
        // mixChannels() wants source and target channel in turn; RGBA8888 gives 2 to 0, 1 to 1, 0
        // to 2 and 3 to 3.
        const std::array<int, 8> pairs{layout->from[0], 0, layout->from[1], 1, layout->from[2], 2, layout->from[3], 3};
        cv::mixChannels(&source, 1, &target, 1, pairs.data(), 4);
        // Padding may hold any value, so alpha becomes 255. Seen as h * w rows of four single
        // bytes, column 3 is the alpha of every pixel.
        if (layout->opaque)
            target.reshape(1, h * w).col(3).setTo(255);
        return out;
    }
    switch (frame.pixelFormat()) {
    case Format::Format_YUYV:
        cv::cvtColor(plane(frame, 0, h, w, CV_8UC2), target, cv::COLOR_YUV2BGRA_YUY2);
        break;
    case Format::Format_UYVY:
        cv::cvtColor(plane(frame, 0, h, w, CV_8UC2), target, cv::COLOR_YUV2BGRA_UYVY);
        break;
    case Format::Format_NV12:
        cv::cvtColorTwoPlane(plane(frame, 0, h, w, CV_8UC1), plane(frame, 1, h / 2, w / 2, CV_8UC2), target,
                             cv::COLOR_YUV2BGRA_NV12);
        break;
    case Format::Format_NV21:
        cv::cvtColorTwoPlane(plane(frame, 0, h, w, CV_8UC1), plane(frame, 1, h / 2, w / 2, CV_8UC2), target,
                             cv::COLOR_YUV2BGRA_NV21);
        break;
    case Format::Format_YUV420P:
        cv::cvtColor(planar(frame, 1, 2), target, cv::COLOR_YUV2BGRA_I420);
        break;
    case Format::Format_YV12:
        cv::cvtColor(planar(frame, 1, 2), target, cv::COLOR_YUV2BGRA_YV12);
        break;
    case Format::Format_Jpeg:
        return decodedJpeg(frame);
    default:
        return std::nullopt;
    }
    if (target.data != out.constBits())
        return std::nullopt;   // a plane smaller than its format needs made OpenCV allocate anew
    return out;
}

// The plane count and the least bytes of the first plane each format needs, so that a short
// mapping is never read past its end.
bool wellMapped(const QVideoFrame& frame)
{
    const int w = frame.width(), h = frame.height();
    // The last row may lack its padding: 480 rows of 1280 bytes at a stride of 1344 need 1344 *
    // 479 + 1280 = 645056 bytes. The product is taken in 64 bits so that it cannot overflow an
    // int.
    const auto holds = [&](int index, int rowBytes, int rows) {
        return frame.planeCount() > index && frame.bits(index) && frame.bytesPerLine(index) >= rowBytes
            && qint64(frame.mappedBytes(index)) >= qint64(frame.bytesPerLine(index)) * (rows - 1) + rowBytes;
    };
    switch (frame.pixelFormat()) {
    case Format::Format_Jpeg:
        return frame.planeCount() > 0 && frame.bits(0) && frame.mappedBytes(0) > 0;
    case Format::Format_YUYV:
    case Format::Format_UYVY:
        return w % 2 == 0 && holds(0, 2 * w, h);
    // The second plane interleaves w / 2 chroma pairs of two bytes, hence w bytes in each of its h
    // / 2 rows.
    case Format::Format_NV12:
    case Format::Format_NV21:
        return w % 2 == 0 && h % 2 == 0 && holds(0, w, h) && holds(1, w, h / 2);
    case Format::Format_YUV420P:
    case Format::Format_YV12:
        return w % 2 == 0 && h % 4 == 0 && holds(0, w, h) && holds(1, w / 2, h / 2) && holds(2, w / 2, h / 2);
    default:
        return holds(0, 4 * w, h);
    }
}

}   // namespace

std::optional<QImage> OpenCvFrames::bgraImage(const QVideoFrame& frame)
{
    if (!frame.isValid() || frame.width() < 1 || frame.height() < 1 || frame.width() > FrameImage::maximumSide
        || frame.height() > FrameImage::maximumSide)
        return std::nullopt;
    QVideoFrame mapped = frame;   // shares the buffer; mapping needs a non-const frame
    if (!mapped.map(QVideoFrame::ReadOnly))
        return std::nullopt;
    std::optional<QImage> image;
    // OpenCV's exceptions are caught here so that unmap() below still runs.
    try {
        if (wellMapped(mapped))
            image = converted(mapped);
    } catch (const cv::Exception&) {
        image.reset();
    }
    mapped.unmap();
    if (!image)
        return std::nullopt;
    const QVideoFrameFormat format = frame.surfaceFormat();
    const bool upsideDown = format.scanLineDirection() == QVideoFrameFormat::BottomToTop;
    if (format.isMirrored() || upsideDown)
        *image = image->mirrored(format.isMirrored(), upsideDown);
    return image;
}

QImage OpenCvFrames::fitted(const QImage& picture, QSize box)
{
    if (picture.isNull() || box.isEmpty())
        return {};
    // 1920 × 1080 into 640 × 640 gives 640 × 360. 400 × 300 into 800 × 800 would grow to 800 ×
    // 600, so boundedTo() brings it back and the picture is returned as it is, in its own format.
    const QSize size = picture.size().scaled(box, Qt::KeepAspectRatio).boundedTo(picture.size());
    if (size == picture.size())
        return picture;
    QImage source = picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    // Rounding can take a thin picture's side to 0: 4000 × 1 into 100 × 100 gives 100 × 0, raised
    // here to 100 × 1.
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    const cv::Mat from(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                       std::size_t(source.bytesPerLine()));
    cv::Mat to = matOf(out);
    // `to` already has the wanted size and type, so resize() writes straight into `out`.
    // INTER_AREA averages the source pixels under each target pixel.
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
    return out;
}

}   // namespace Platform
