#include "Kit/Hand/HandCutout.h"

#include <cstring>

namespace HandCutout {

QString Failure::message() const
{
    return QStringLiteral("Couldn't find your hand in the photo. Try again?");
}

const char* Failure::what() const noexcept
{
    return "no hand in the photo";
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
