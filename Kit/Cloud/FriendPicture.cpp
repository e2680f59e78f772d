#include "Kit/Cloud/FriendPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <string_view>

namespace FriendPicture {

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

constexpr std::array<std::string_view, 7> keptChunks{"IHDR", "PLTE", "tRNS", "sRGB", "gAMA", "IDAT", "IEND"};
constexpr std::array<std::string_view, 4> criticalChunks{"IHDR", "PLTE", "IDAT", "IEND"};

bool contains(const auto& set, std::string_view type)
{
    return std::find(set.begin(), set.end(), type) != set.end();
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Callers make sure that four bytes are there.
std::uint32_t uint32(QByteArrayView data, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + at;
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]);
}

bool startsWithSignature(QByteArrayView data)
{
    return data.size() >= qsizetype(signature.size())
        && std::string_view(data.data(), signature.size()) == signature;
}

}   // namespace

std::uint32_t crc32(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = crcTable[(std::uint32_t(static_cast<unsigned char>(byte)) ^ c) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<QByteArray> sanitized(QByteArrayView data)
{
    if (data.size() > maxBytes || !startsWithSignature(data))
        return std::nullopt;
    // Sizes below are unsigned 64-bit: n ≤ 2 MiB and L < 2³², so no sum can wrap.
    const std::uint64_t n = std::uint64_t(data.size());
    QByteArray out(signature.data(), qsizetype(signature.size()));
    bool seenImageData = false;
    std::uint64_t p = signature.size();
    for (int counter = 0;; ) {
        if (n - p < 12)
            return std::nullopt;
        const std::uint64_t length = uint32(data, qsizetype(p));
        if (length > n - p - 12)
            return std::nullopt;
        const std::string_view type(data.data() + p + 4, 4);
        if (!std::all_of(type.begin(), type.end(), isAsciiLetter))
            return std::nullopt;
        const std::uint64_t c = p + 8 + length;
        if (uint32(data, qsizetype(c)) != crc32(data.sliced(qsizetype(p + 4), qsizetype(length + 4))))
            return std::nullopt;
        if ((counter == 0) != (type == "IHDR") || (counter == 0 && length != 13))
            return std::nullopt;
        if (type[0] >= 'A' && type[0] <= 'Z' && !contains(criticalChunks, type))
            return std::nullopt;
        if (contains(keptChunks, type))
            out.append(data.sliced(qsizetype(p), qsizetype(length + 12)));
        if (type == "IDAT")
            seenImageData = true;
        const std::uint64_t next = c + 4;
        if (type == "IEND") {
            if (next == n && seenImageData)
                return out;
            return std::nullopt;
        }
        if (++counter == maxChunks)
            return std::nullopt;
        p = next;
    }
}

std::optional<Size> pngSize(QByteArrayView data)
{
    if (data.size() > maxBytes || data.size() < 33 || !startsWithSignature(data))
        return std::nullopt;
    if (uint32(data, 8) != 13 || std::string_view(data.data() + 12, 4) != "IHDR")
        return std::nullopt;
    const Size size{uint32(data, 16), uint32(data, 20)};
    if (size.width == 0 || size.height == 0)
        return std::nullopt;
    return size;
}

std::optional<QImage> image(QByteArrayView data, int maxPixelSize)
{
    if (maxPixelSize <= 0)
        return std::nullopt;
    std::optional<QByteArray> clean = sanitized(data);
    if (!clean)
        return std::nullopt;
    const std::optional<Size> size = pngSize(*clean);
    if (!size || size->width > std::uint32_t(maxSide) || size->height > std::uint32_t(maxSide))
        return std::nullopt;

    QBuffer buffer(&*clean);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // 4096 × 4096 at four bytes a pixel, with room for the decoder's own conversion.
    reader.setAllocationLimit(128);
    if (reader.format() != "png" || reader.imageCount() > 1)
        return std::nullopt;
    const int width = int(size->width), height = int(size->height);
    const int longest = std::max(width, height);
    if (longest > maxPixelSize) {
        // Truncated, as a thumbnail is, but never below one pixel.
        const auto fit = [&](int side) { return std::max(1, int(qint64(side) * maxPixelSize / longest)); };
        reader.setScaledSize(QSize(fit(width), fit(height)));
    }
    QImage picture = reader.read();
    if (picture.isNull() || std::max(picture.width(), picture.height()) > maxPixelSize)
        return std::nullopt;
    return picture;
}

}   // namespace FriendPicture
