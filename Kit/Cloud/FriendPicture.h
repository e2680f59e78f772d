#pragma once

// The strict check that every picture from the service passes before an image decoder sees it:
// a well-formed PNG within fixed limits, walked chunk by chunk and rebuilt from a short list of
// chunk types; only the rebuilt file is decoded, straight at the size asked for. A refusal is
// simply no picture. Pure functions, safe on any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <optional>

namespace FriendPicture {

// The largest accepted width and height, in pixels.
inline constexpr int maxSide = 4096;
// The decode size of friends' pictures and of pictures read back from the cache.
inline constexpr int thumbnailSide = 320;
inline constexpr qsizetype maxBytes = 2 * 1024 * 1024;
inline constexpr int maxChunks = 4096;

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The signature and, in input order, the IHDR, PLTE, tRNS, sRGB, gAMA, IDAT and IEND chunks,
// unchanged; nothing when the data breaks a rule.
[[nodiscard]] std::optional<QByteArray> sanitized(QByteArrayView data);
// Width and height from the header chunk; nothing unless both are non-zero.
[[nodiscard]] std::optional<Size> pngSize(QByteArrayView data);
// The sanitized picture decoded with its larger side at most maxPixelSize (never enlarged).
// Nothing unless its image data inflates to exactly what its header describes, and unless the
// full-size buffer the decoder makes takes at most 64 MiB (a 16-bit picture is refused above
// 2896 × 2896 pixels or the same area).
[[nodiscard]] std::optional<QImage> image(QByteArrayView data, int maxPixelSize);
// PNG's CRC-32 (reflected 0xEDB88320, started at all ones, complemented); 0 for no bytes.
[[nodiscard]] std::uint32_t crc32(QByteArrayView bytes);

}   // namespace FriendPicture
