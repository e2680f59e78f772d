#include "Kit/Hand/HandCutout.h"

#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/Vision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace HandCutout {

namespace {

constexpr int maximumHands = 2;
constexpr double padding = 0.12;   // of the hand's length, around its box
constexpr int fewestMeasured = 6;  // of the four knuckles and four tips

}   // namespace

QString Failure::message() const
{
    return QStringLiteral("Couldn't find your hand in the photo. Try again?");
}

const char* Failure::what() const noexcept
{
    return "no hand in the photo";
}

const std::array<std::array<HandGuide::Joint, 5>, 5>& bones()
{
    using J = HandGuide::Joint;
    static constexpr std::array<std::array<J, 5>, 5> chains{{
        {J::wrist, J::thumbCMC, J::thumbMP, J::thumbIP, J::thumbTip},
        {J::wrist, J::indexMCP, J::indexPIP, J::indexDIP, J::indexTip},
        {J::wrist, J::middleMCP, J::middlePIP, J::middleDIP, J::middleTip},
        {J::wrist, J::ringMCP, J::ringPIP, J::ringDIP, J::ringTip},
        {J::wrist, J::littleMCP, J::littlePIP, J::littleDIP, J::littleTip},
    }};
    return chains;
}

std::optional<HandGuide::Pose> detect(const QImage& picture, const Platform::Vision& vision)
{
    if (picture.isNull())
        return std::nullopt;
    const auto hands = vision.detectHands(picture, maximumHands);
    if (!hands)
        return std::nullopt;
    return HandGuide::Pose::largest(*hands, double(picture.width()) / double(picture.height()));
}

bool complete(const HandGuide::Pose& pose)
{
    using J = HandGuide::Joint;
    if (!pose.point(J::wrist) || !pose.point(J::middleMCP))
        return false;
    int usable = 0;
    for (const auto& list : {HandGuide::knuckles, HandGuide::tips})
        for (J joint : list)
            usable += pose.point(joint) ? 1 : 0;
    return usable >= fewestMeasured;
}

std::optional<QRectF> paddedBounds(const HandGuide::Pose& pose)
{
    const auto box = pose.bounds();
    const auto length = pose.length();
    if (!box || !length)
        return std::nullopt;
    const double dy = padding * *length;
    const double dx = dy / pose.aspect;
    return box->adjusted(-dx, -dy, dx, dy);
}

std::optional<QImage> lift(const QImage& picture, const HandGuide::Pose& pose, const Platform::Vision& vision)
{
    const auto around = paddedBounds(pose);
    if (!around || picture.isNull())
        return std::nullopt;
    const auto observations = vision.foregroundInstances(picture, around);
    if (!observations || observations->empty())
        return std::nullopt;
    const auto& observation = observations->front();
    if (observation.allInstances.empty())
        return std::nullopt;
    const auto chosen = PetCutout::instances(observation.instanceMask, *around);
    if (!chosen || chosen->empty())
        return std::nullopt;
    auto lifted = observation.maskedImage(*chosen, Platform::Vision::InstanceObservation::Crop::none);
    if (!lifted || lifted->size() != picture.size())
        return std::nullopt;
    return lifted;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // Not-a-number values sort last, so that the order is strict.
    std::nth_element(values.begin(), middle, values.end(), [](double a, double b) {
        return std::isnan(b) ? !std::isnan(a) : a < b;
    });
    return *middle;
}

std::optional<std::vector<std::uint8_t>> rgba(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage converted = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull())
        return std::nullopt;
    const std::size_t row = 4 * static_cast<std::size_t>(converted.width());
    std::vector<std::uint8_t> bytes(row * static_cast<std::size_t>(converted.height()));
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * row, converted.constScanLine(y), row);
    return bytes;
}

std::optional<QImage> image(const std::vector<std::uint8_t>& bytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const std::size_t row = 4 * static_cast<std::size_t>(width);
    if (bytes.size() / row != static_cast<std::size_t>(height) || bytes.size() % row != 0)
        return std::nullopt;
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    // Row by row: the picture may pad its lines.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * row, row);
    return picture;
}

}   // namespace HandCutout
