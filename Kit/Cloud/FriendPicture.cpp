#include "Kit/Cloud/FriendPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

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

// The decoded picture's own buffer may take at most this many bytes: a 4096 × 4096 picture at
// 8 bits a sample. A 16-bit one decodes into 8 bytes a pixel, so it must be smaller.
constexpr std::uint64_t maxDecodedBytes = std::uint64_t(maxSide) * maxSide * 4;

struct Header {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
};

// The header of a sanitized picture (IHDR is its first chunk); nothing for values PNG does not allow.
std::optional<Header> header(QByteArrayView clean)
{
    const auto byte = [&](qsizetype at) { return int(static_cast<unsigned char>(clean[at])); };
    const Header h{uint32(clean, 16), uint32(clean, 20), byte(24), byte(25), byte(28) == 1};
    const bool depthFits = [&] {
        switch (h.colourType) {
        case 0:
            return h.bitDepth == 1 || h.bitDepth == 2 || h.bitDepth == 4 || h.bitDepth == 8 || h.bitDepth == 16;
        case 3:
            return h.bitDepth == 1 || h.bitDepth == 2 || h.bitDepth == 4 || h.bitDepth == 8;
        case 2:
        case 4:
        case 6:
            return h.bitDepth == 8 || h.bitDepth == 16;
        default:
            return false;
        }
    }();
    if (!depthFits || byte(26) != 0 || byte(27) != 0 || byte(28) > 1)
        return std::nullopt;
    return h;
}

// What the image data inflates to: every row of every pass, each with its filter byte.
std::uint64_t rawSize(const Header& h)
{
    static constexpr int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint64_t bitsPerPixel = std::uint64_t(channels[h.colourType]) * h.bitDepth;
    const auto rows = [&](std::uint64_t width, std::uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (!h.interlaced)
        return rows(h.width, h.height);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& [x, y, dx, dy] : passes) {
        const std::uint64_t w = h.width > std::uint32_t(x) ? (h.width - x + dx - 1) / dx : 0;
        const std::uint64_t ht = h.height > std::uint32_t(y) ? (h.height - y + dy - 1) / dy : 0;
        total += rows(w, ht);
    }
    return total;
}

// Whether the IDAT chunks of a sanitized picture hold one zlib stream that inflates to exactly
// `expected` bytes. Inflating stops one byte past it, so a stream of compressed zeros far longer
// than the picture (which a decoder would inflate to its end) costs no more than the picture.
bool inflatesExactly(QByteArrayView clean, std::uint64_t expected)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::array<unsigned char, 64 * 1024> scratch{};
    std::uint64_t produced = 0;
    bool ended = false, fits = true;
    for (qsizetype p = signature.size(); fits && p + 12 <= clean.size();) {
        const qsizetype length = qsizetype(uint32(clean, p));
        if (QByteArrayView(clean.data() + p + 4, 4) == QByteArrayView("IDAT") && length > 0) {
            if (ended) {
                fits = false;   // data after the stream's end
                break;
            }
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(clean.data() + p + 8));
            stream.avail_in = uInt(length);
            while (stream.avail_in > 0 && fits && !ended) {
                stream.next_out = scratch.data();
                stream.avail_out = uInt(std::min<std::uint64_t>(scratch.size(), expected + 1 - produced));
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += stream.next_out - scratch.data();
                ended = result == Z_STREAM_END;
                fits = (result == Z_OK || ended) && produced <= expected;
            }
            fits = fits && stream.avail_in == 0;
        }
        p += 12 + length;
    }
    inflateEnd(&stream);
    return fits && ended && produced == expected;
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
    // Qt decodes at full size, 16-bit samples into 8 bytes a pixel, before it scales: bound that
    // buffer before it exists, and the inflating of the image data along with it.
    const std::optional<Header> h = header(*clean);
    if (!h || std::uint64_t(h->width) * h->height * (h->bitDepth == 16 ? 8 : 4) > maxDecodedBytes ||
        !inflatesExactly(*clean, rawSize(*h)))
        return std::nullopt;

    QBuffer buffer(&*clean);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // The decoded buffer's bound above, in MiB.
    reader.setAllocationLimit(int(maxDecodedBytes >> 20));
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
