#include "Platform/Vision/OpenCvLiveVision.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Hands are read on a copy of at most this side, faces on a smaller one still: one shrunk RGB
// copy serves both, where each request would otherwise convert and shrink the whole frame.
constexpr int readSide = 1024;

// The frame shrunk by the smallest whole factor that fits it in `readSide` (1920 × 1080 to
// 960 × 540): averaging whole blocks costs a thirtieth of averaging into a fractional grid, which
// took 19 ms of a 1920 × 1080 read.
QImage shrunkRgb(const QImage& frame)
{
    const QImage rgb = frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32
        ? frame
        : frame.convertToFormat(QImage::Format_ARGB32);
    const int factor = std::max(1, (std::max(rgb.width(), rgb.height()) + readSide - 1) / readSide);
    const cv::Size size(std::max(1, int(std::lround(double(rgb.width()) / factor))),
                        std::max(1, int(std::lround(double(rgb.height()) / factor))));
    const cv::Mat source(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()), std::size_t(rgb.bytesPerLine()));
    cv::Mat small = source;
    if (factor > 1)
        cv::resize(source, small, size, 0, 0, cv::INTER_AREA);
    QImage out(size.width, size.height, QImage::Format_RGB888);
    cv::Mat target(out.height(), out.width(), CV_8UC3, out.bits(), std::size_t(out.bytesPerLine()));
    cv::cvtColor(small, target, cv::COLOR_BGRA2RGB);
    return out;
}

}   // namespace

OpenCvLiveVision::OpenCvLiveVision(int maximumHands)
    : m_vision(OpenCvVision::defaultModelDirectory(), QString::fromLatin1(OpenCvVision::standardCascadeDirectory),
               HandPose::Landmarks::lite),
      m_tracker(m_vision, maximumHands)
{
}

LiveVision::Found OpenCvLiveVision::read(const QImage& frame)
{
    if (frame.isNull())
        return {};
    const QImage small = shrunkRgb(frame);
    return {m_tracker.next(small), m_vision.detectFaces(small)};
}

}   // namespace Platform
