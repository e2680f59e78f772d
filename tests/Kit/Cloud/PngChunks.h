#pragma once

// PNG files built chunk by chunk, for tests of code that checks pictures from the service.

#include "Kit/Cloud/FriendPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include <array>
#include <vector>

namespace PngChunks {

struct Chunk {
    QByteArray type;
    QByteArray data;
};

inline const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

inline QByteArray bigEndian(std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// Length, type, data and the CRC of type and data.
inline QByteArray encoded(const Chunk& chunk)
{
    const QByteArray body = chunk.type + chunk.data;
    return bigEndian(std::uint32_t(chunk.data.size())) + body + bigEndian(FriendPicture::crc32(body));
}

inline QByteArray file(const std::vector<Chunk>& chunks)
{
    QByteArray out = signature;
    for (const Chunk& chunk : chunks)
        out += encoded(chunk);
    return out;
}

// Qt's PNG encoding of the picture, split into its chunks (trusting the encoder's lengths).
inline std::vector<Chunk> chunksOf(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    std::vector<Chunk> chunks;
    for (qsizetype p = signature.size(); p + 12 <= png.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(png.constData()) + p;
        const qsizetype length = qsizetype(b[0]) << 24 | qsizetype(b[1]) << 16 | qsizetype(b[2]) << 8 | b[3];
        chunks.push_back({png.mid(p + 4, 4), png.mid(p + 8, length)});
        p += 12 + length;
    }
    return chunks;
}

// IHDR, IDAT and IEND of a small picture of one colour.
inline std::vector<Chunk> plain(int width = 4, int height = 3)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 90));
    std::vector<Chunk> kept;
    for (Chunk& chunk : chunksOf(picture)) {
        if (chunk.type == "IHDR" || chunk.type == "IDAT" || chunk.type == "IEND")
            kept.push_back(std::move(chunk));
    }
    return kept;
}

// One zlib stream of `count` zero bytes, made without holding them.
inline QByteArray deflatedZeros(std::uint64_t count)
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    static constexpr std::array<unsigned char, 64 * 1024> zeros{};
    std::array<unsigned char, 64 * 1024> out{};
    QByteArray deflated;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const std::uint64_t now = std::min<std::uint64_t>(count, zeros.size());
        count -= now;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(now);
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, count == 0 ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return deflated;
}

// The header chunk of a picture: size, bit depth, colour type and interlace method.
inline Chunk header(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced = false)
{
    const char rest[5] = {char(bitDepth), char(colourType), 0, 0, char(interlaced)};
    return {"IHDR", bigEndian(width) + bigEndian(height) + QByteArray(rest, 5)};
}

}   // namespace PngChunks
