/*
 * Cuts chosen instances out of a picture by marking the wanted labels in a table, scanning the
 * mask once for their extent and copying only the matching pixels into a transparent image.
 */
#include "Platform/Vision/Vision.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Platform {

std::optional<QImage> Vision::InstanceObservation::maskedImage(const std::set<int>& instances, Crop crop) const
{
    if (picture.isNull() || instanceMask.format() != QImage::Format_Grayscale8 || instanceMask.size() != picture.size())
        return std::nullopt;
    // One entry for each value a grey byte can hold makes the test per pixel a plain lookup; label
    // 0 is the background and is skipped even when asked for.
    std::array<bool, 256> chosen{};
    for (const int label : instances)
        if (label > 0 && label < 256)
            chosen[static_cast<std::size_t>(label)] = true;

    const int width = instanceMask.width();
    const int height = instanceMask.height();
    // The extent starts inside out, so the first chosen pixel sets all four edges; right is still
    // -1 when none was found.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = instanceMask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (!chosen[row[x]])
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;

    // The edges are inclusive, hence the + 1: columns 3 to 7 make a width of 5.
    const QRect extent = crop == Crop::toExtent ? QRect(left, top, right - left + 1, bottom - top + 1)
                                                : QRect(0, 0, width, height);
    left = extent.left();
    top = extent.top();
    const QImage source = picture.copy(extent).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out(extent.size(), QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull() || out.isNull())
        return std::nullopt;
    for (int y = 0; y < extent.height(); ++y) {
        const uchar* mask = instanceMask.constScanLine(top + y) + left;
        const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < extent.width(); ++x)
            to[x] = chosen[mask[x]] ? in[x] : 0;   // premultiplied, so all-zero bytes are transparent
    }
    return out;
}

}   // namespace Platform
