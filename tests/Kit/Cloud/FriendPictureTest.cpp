/*
 * Builds PNG files chunk by chunk and checks which of them FriendPicture accepts, what it keeps of
 * them and how it decodes them. Most inputs start from PngChunks::plain(), whose chunks are IHDR,
 * IDAT and IEND at indexes 0, 1 and 2; helpers insert or alter chunks, and PngChunks::file() turns
 * the list into bytes. Those bytes go through sanitized(), which checks the chunk structure and
 * rewrites the file, or through image(), which also applies limits on dimensions and image data
 * and scales the result. The tests keep no state between them.
 */
#include "Kit/Cloud/FriendPicture.h"

#include "tests/Kit/Cloud/PngChunks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using PngChunks::Chunk;

namespace {

// Takes the list by value, so the caller's stays unchanged and can be reused. `at` may run from 0
// to the list's size.
std::vector<Chunk> with(std::vector<Chunk> chunks, qsizetype at, Chunk extra)
{
    chunks.insert(chunks.begin() + at, std::move(extra));
    return chunks;
}

// The plain picture with an ancillary chunk before IEND whose size makes the file `total` bytes.
QByteArray paddedTo(qsizetype total)
{
    std::vector<Chunk> chunks = PngChunks::plain();
    // A chunk costs 12 bytes besides its data: length, type and checksum. If the plain file had
    // 100 bytes, a total of 1000 would leave 888 for data, and 100 + 12 + 888 is 1000 again.
    // `total` must be at least the plain size plus 12.
    const qsizetype rest = total - PngChunks::file(chunks).size() - 12;
    return PngChunks::file(with(chunks, 2, {"zzPd", QByteArray(rest, 'x')}));
}

QByteArray withSize(std::uint32_t width, std::uint32_t height)
{
    std::vector<Chunk> chunks = PngChunks::plain();
    // IHDR starts with width and height, four bytes each. Only the header changes; the image data
    // still belongs to the original size, so such a file can pass the chunk check but isn't meant
    // to decode.
    chunks[0].data.replace(0, 8, PngChunks::bigEndian(width) + PngChunks::bigEndian(height));
    return PngChunks::file(chunks);
}

QByteArray withChunkCount(int count)
{
    std::vector<Chunk> chunks = PngChunks::plain();
    // Inserts before IEND until the list, IHDR and IEND included, has `count` entries: 4096 takes
    // 4093 extra chunks. A count of three or less gives the plain file.
    while (int(chunks.size()) < count)
        chunks.insert(chunks.begin() + 2, Chunk{"tIME", "1234567"});
    return PngChunks::file(chunks);
}

QByteArray plainFile() { return PngChunks::file(PngChunks::plain()); }

struct CheckCase {
    const char* name;
    std::function<QByteArray()> bytes;
    bool accepted;
    // Dimensions are the decoder's limit, not the chunk walk's.
    bool decodes = accepted;
    // Makes GoogleTest print the case's name in messages instead of the struct's raw bytes.
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class FriendPictureCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(FriendPictureCheck, AcceptsOnlyWellFormedPictures)
{
    // Both functions get the same bytes, so a case shows where the structural check and the
    // decoder part ways.
    const QByteArray bytes = GetParam().bytes();
    EXPECT_EQ(FriendPicture::sanitized(bytes).has_value(), GetParam().accepted);
    EXPECT_EQ(FriendPicture::image(bytes, 64).has_value(), GetParam().decodes);
}

// The byte offsets follow from the layout: 8 bytes of signature and 25 of IHDR (12 plus 13 of
// data) put the next chunk at 33. There b[8 + 25 + 3] is the lowest byte of that chunk's length,
// and replacing four bytes at 33 sets the whole length to 0xFFFFFFFF, above the format's maximum
// of 2^31 - 1.
INSTANTIATE_TEST_SUITE_P(Cases, FriendPictureCheck, testing::Values(
    CheckCase{"Plain", plainFile, true},
    CheckCase{"ExactlyTwoMebibytes", [] { return paddedTo(2 * 1024 * 1024); }, true},
    CheckCase{"OneByteMore", [] { return paddedTo(2 * 1024 * 1024 + 1); }, false},
    CheckCase{"Empty", [] { return QByteArray(); }, false},
    CheckCase{"SignatureOnly", [] { return PngChunks::signature; }, false},
    CheckCase{"ShorterThanSignature", [] { return PngChunks::signature.left(7); }, false},
    CheckCase{"WrongSignature", [] { QByteArray b = plainFile(); b[1] = 'Q'; return b; }, false},
    CheckCase{"ByteAfterIEND", [] { return plainFile() + '\0'; }, false},
    CheckCase{"NoIEND", [] { auto c = PngChunks::plain(); c.pop_back(); return PngChunks::file(c); }, false},
    CheckCase{"NoIDAT", [] { auto c = PngChunks::plain(); c.erase(c.begin() + 1); return PngChunks::file(c); }, false},
    CheckCase{"IHDRNotFirst", [] { auto c = PngChunks::plain(); std::swap(c[0], c[1]); return PngChunks::file(c); }, false},
    CheckCase{"SecondIHDR", [] { auto c = PngChunks::plain(); return PngChunks::file(with(c, 1, c[0])); }, false},
    CheckCase{"IHDROfFourteenBytes", [] { auto c = PngChunks::plain(); c[0].data += '\0'; return PngChunks::file(c); }, false},
    CheckCase{"TypeWithDigit", [] { return PngChunks::file(with(PngChunks::plain(), 1, {"tEX1", "a"})); }, false},
    CheckCase{"LengthPastTheEnd", [] { QByteArray b = plainFile(); b[8 + 25 + 3] = char(0x7f); return b; }, false},
    CheckCase{"LengthAtMaximum", [] { QByteArray b = plainFile(); b.replace(33, 4, "\xff\xff\xff\xff"); return b; }, false},
    CheckCase{"BadCrcOnDroppedChunk", [] {
        QByteArray b = PngChunks::file(with(PngChunks::plain(), 1, {"tEXt", "k\0v"}));
        // Flipping one bit makes the chunk and its checksum disagree. The file is refused although
        // the chunk itself would not be kept.
        b[8 + 25 + 12] = char(b[8 + 25 + 12] ^ 1);   // the tEXt chunk's data, after IHDR
        return b; }, false},
    CheckCase{"PrivateCriticalChunk", [] { return PngChunks::file(with(PngChunks::plain(), 1, {"CrIt", "a"})); }, false},
    CheckCase{"AncillaryChunksDropped", [] {
        // Each insertion at 1 goes right behind IHDR, so the chunks end up in reverse order of
        // these lines. Contents such as a one-letter iCCP are no reason for refusal.
        auto c = with(PngChunks::plain(), 1, {"acTL", QByteArray(8, '\1')});
        c = with(c, 1, {"pHYs", QByteArray(9, '\0')});
        c = with(c, 1, {"iCCP", "x"});
        c = with(c, 1, {"eXIf", "MM"});
        return PngChunks::file(c); }, true},
    CheckCase{"FourThousandNinetySixChunks", [] { return withChunkCount(4096); }, true},
    CheckCase{"IENDAsChunk4097", [] { return withChunkCount(4097); }, false},
    CheckCase{"ZeroWidth", [] { return withSize(0, 3); }, true, false},
    CheckCase{"WidthOf4097", [] { return withSize(4097, 3); }, true, false},
    CheckCase{"HeightOf4097", [] { return withSize(4, 4097); }, true, false},
    CheckCase{"HugeDimensions", [] { return withSize(0xFFFFFFFF, 0xFFFFFFFF); }, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FriendPicture, RebuildsOnlyTheKeptChunksInOrder)
{
    const std::vector<Chunk> plain = PngChunks::plain();
    // With nothing to drop, the file comes back byte for byte.
    EXPECT_EQ(FriendPicture::sanitized(PngChunks::file(plain)), PngChunks::file(plain));

    // After the three insertions the order is IHDR, tEXt, bKGD, gAMA, IDAT, IEND. Dropping tEXt
    // and bKGD must leave IHDR, gAMA, IDAT, IEND.
    std::vector<Chunk> mixed = with(plain, 1, {"tEXt", "Comment"});
    mixed = with(mixed, 2, {"gAMA", PngChunks::bigEndian(45455)});
    mixed = with(mixed, 2, {"bKGD", QByteArray(6, '\0')});
    const std::vector<Chunk> kept = with(plain, 1, {"gAMA", PngChunks::bigEndian(45455)});
    EXPECT_EQ(FriendPicture::sanitized(PngChunks::file(mixed)), PngChunks::file(kept));
}

TEST(FriendPicture, SizeComesFromTheHeader)
{
    // The header's size is reported even where it is above what image() decodes, but a side of
    // zero gives no size.
    EXPECT_EQ(FriendPicture::pngSize(withSize(4097, 5)), (FriendPicture::Size{4097, 5}));
    EXPECT_FALSE(FriendPicture::pngSize(withSize(4, 0)));
    // Signature and IHDR chunk take 8 + 25 = 33 bytes. One byte less is too short, while nothing
    // after them is needed.
    EXPECT_FALSE(FriendPicture::pngSize(plainFile().left(32)));
    EXPECT_TRUE(FriendPicture::pngSize(plainFile().left(33)));
}

TEST(FriendPicture, DecodesAtTheAskedSizeAtMost)
{
    const std::vector<Chunk> wide = PngChunks::plain(640, 160);
    const std::optional<QImage> small = FriendPicture::image(PngChunks::file(wide), FriendPicture::thumbnailSide);
    ASSERT_TRUE(small);
    // The longer side sets the scale: 640 to 320 is one half, so 160 becomes 80.
    EXPECT_EQ(small->size(), QSize(320, 80));
    EXPECT_EQ(small->pixel(10, 10), qRgb(200, 40, 90));

    // Never enlarged.
    const std::optional<QImage> same = FriendPicture::image(PngChunks::file(wide), 1000);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->size(), QSize(640, 160));
    // A side of 0 yields no picture rather than an empty one.
    EXPECT_FALSE(FriendPicture::image(PngChunks::file(wide), 0));
}

TEST(FriendPicture, AcceptsTheLargestSide)
{
    const std::optional<QImage> largest = FriendPicture::image(PngChunks::file(PngChunks::plain(4096, 4096)), 320);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), QSize(320, 320));
}

// A picture of zeros: the header, a palette where the colour type needs one, and image data
// inflating to `raw` bytes split over `parts` IDAT chunks.
QByteArray zeroPicture(const Chunk& ihdr, std::uint64_t raw, int parts = 1, const QByteArray& after = {})
{
    std::vector<Chunk> chunks{ihdr};
    // Byte 9 of IHDR, after two four-byte sides and the bit depth, is the colour type, and 3 means
    // palette. Six bytes make two RGB entries; the zero pixels use the first.
    if (ihdr.data[9] == 3)
        chunks.push_back({"PLTE", QByteArray(6, '\x40')});
    // `after` follows the end of the compressed stream but still lies inside the IDAT chunks.
    const QByteArray data = PngChunks::deflatedZeros(raw) + after;
    // The added 1 keeps the step above zero and the number of chunks within `parts`: 100 bytes in
    // 3 parts give 34, 34 and 32.
    const qsizetype part = data.size() / parts + 1;
    for (qsizetype at = 0; at < data.size(); at += part)
        chunks.push_back({"IDAT", data.mid(at, part)});
    chunks.push_back({"IEND", {}});
    return PngChunks::file(chunks);
}

// `raw` counts a filter byte and the packed pixels for each row. At 2 bits, 33 pixels are 66 bits
// and so 9 bytes, which makes 17 × 10 = 170. The first of the seven interlace passes takes every
// eighth pixel of every eighth row, so 5 pixels in 3 rows, or 3 × (1 + 5 × 4) = 63 bytes in RGBA.
struct DepthCase {
    const char* name;
    int bitDepth, colourType;
    bool interlaced;
    std::uint64_t raw;   // what a 33 × 17 picture's image data inflates to
};

class FriendPictureDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(FriendPictureDepth, DecodesEveryBitDepthAndColourType)
{
    const DepthCase& c = GetParam();
    const Chunk ihdr = PngChunks::header(33, 17, c.bitDepth, c.colourType, c.interlaced);
    const std::optional<QImage> picture = FriendPicture::image(zeroPicture(ihdr, c.raw), 320);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(33, 17));
    // One byte more or less than the header describes is no picture.
    EXPECT_FALSE(FriendPicture::image(zeroPicture(ihdr, c.raw + 1), 320));
    // Too little data is refused as well, rather than giving a partly filled picture.
    EXPECT_FALSE(FriendPicture::image(zeroPicture(ihdr, c.raw - 1), 320));
}

// Rows of 33 pixels, each with its filter byte; interlaced, the seven passes' rows.
INSTANTIATE_TEST_SUITE_P(Cases, FriendPictureDepth, testing::Values(
    DepthCase{"Grey1", 1, 0, false, 17 * (1 + 5)},
    DepthCase{"Grey16", 16, 0, false, 17 * (1 + 66)},
    DepthCase{"Palette2", 2, 3, false, 17 * (1 + 9)},
    DepthCase{"Rgb8", 8, 2, false, 17 * (1 + 99)},
    DepthCase{"Rgb16", 16, 2, false, 17 * (1 + 198)},
    DepthCase{"GreyAlpha16", 16, 4, false, 17 * (1 + 132)},
    DepthCase{"Rgba16", 16, 6, false, 17 * (1 + 264)},
    DepthCase{"Rgba8Interlaced", 8, 6, true,
              3 * (1 + 5 * 4) + 3 * (1 + 4 * 4) + 2 * (1 + 9 * 4) + 5 * (1 + 8 * 4) + 4 * (1 + 17 * 4) + 9 * (1 + 16 * 4) +
                  8 * (1 + 33 * 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FriendPicture, ImageDataBeyondThePictureIsRefusedWithoutInflatingIt)
{
    const Chunk ihdr = PngChunks::header(64, 64, 8, 6);
    // 64 rows of one filter byte and 256 bytes of RGBA, 16448 in all. Split over three IDAT
    // chunks, exactly this much has to decode.
    const std::uint64_t raw = 64 * (1 + 64 * 4);
    EXPECT_TRUE(FriendPicture::image(zeroPicture(ihdr, raw, 3), 320));
    // A decoder inflates the rest to its end: a 2 MiB stream of zeros is some 2 GB.
    EXPECT_FALSE(FriendPicture::image(zeroPicture(ihdr, raw * 1000, 3), 320));
    // Bytes left over after the compressed stream are refused too, even when the picture itself is
    // complete.
    EXPECT_FALSE(FriendPicture::image(zeroPicture(ihdr, raw, 1, "more"), 320));
}

TEST(FriendPicture, ASixteenBitPictureIsRefusedBeforeItsFullSizeBufferExists)
{
    // 130 KB that Qt decodes into a 128 MiB buffer of 16-bit samples before scaling it.
    const QByteArray deep = zeroPicture(PngChunks::header(4096, 4096, 16, 6), 4096ull * (1 + 4096 * 8));
    // Shows that the file is far below the 2 MiB limit, so its size can't be what gets it refused.
    EXPECT_LT(deep.size(), 200 * 1024);
    EXPECT_FALSE(FriendPicture::image(deep, 320));
    // Its 8-bit twin, and a 16-bit picture of a quarter of the area, decode.
    EXPECT_TRUE(FriendPicture::image(zeroPicture(PngChunks::header(4096, 4096, 8, 6), 4096ull * (1 + 4096 * 4)), 320));
    // The buffers behind the three results: 4096 × 4096 × 8 bytes is 128 MiB and refused, 4096 ×
    // 4096 × 4 is 64 MiB, and 2048 × 2048 × 8 is 32 MiB.
    EXPECT_TRUE(FriendPicture::image(zeroPicture(PngChunks::header(2048, 2048, 16, 6), 2048ull * (1 + 2048 * 8)), 320));
}

TEST(FriendPicture, Crc32MatchesKnownValues)
{
    EXPECT_EQ(FriendPicture::crc32(""), 0u);
    // The published check value of the CRC-32 that PNG uses.
    EXPECT_EQ(FriendPicture::crc32("123456789"), 0xCBF43926u);
    // A chunk's checksum covers type and data; IEND has no data, so this is the value that ends a
    // PNG file.
    EXPECT_EQ(FriendPicture::crc32("IEND"), 0xAE426082u);
}

}   // namespace
