/*
 * Checks the byte messages that carry a picture job's request and its reply. Most tests encode a
 * value, read it back and compare, which ties the writer to the reader. The malformed cases start
 * from valid bytes, damage one spot and expect the reader to return nothing. That works only while
 * the offsets used here match the layout that encode writes, so a change of layout has to be made
 * in both places.
 */
#include "Kit/PictureJob.h"

#include <QColor>
#include <QColorSpace>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// A picture whose every pixel differs from its neighbours, with a row width that is not a
// multiple of anything convenient.
QImage pattern(int width, int height, QImage::Format format)
{
    // Drawn as plain ARGB so that setPixelColor takes the colour and alpha as given, then
    // converted once at the end. The alpha varies too, starting at 40 along the top and left
    // edges, so a mix-up of premultiplied and plain pixels shows up in a comparison.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor(x * 7 % 256, y * 13 % 256, (x + y) % 256, (x * y + 40) % 256));
    return picture.convertToFormat(format);
}

// Differs from the standard profile in several fields, so a reader that dropped them and kept the
// defaults would fail the comparison.
HandProfile measuredProfile()
{
    HandProfile profile = HandProfile::standard();
    profile.side = HandProfile::Side::left;
    profile.palmLength = 173.25;
    profile.index.width = 0.1 / 3;   // a number without a short decimal form
    return profile;
}

// What the reply holds, when it holds a T.
template <class T>
const T* holding(const std::optional<PictureJob::Reply>& reply)
{
    // Null means either that the bytes could not be read or that they hold another kind of reply.
    // The pointer leads into the caller's optional, so that optional has to outlive it.
    return reply ? std::get_if<T>(&*reply) : nullptr;
}

}   // namespace

TEST(PictureJobTest, RequestsKeepTheirTaskAndEveryPixelInTheirFormat)
{
    for (const auto task : {PictureJob::Task::cutOut, PictureJob::Task::paintHand})
        for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGB32}) {
            // The pixels are compared together with the format, so a request that converted the
            // photo on the way would fail even if it looked the same.
            const QImage photo = pattern(37, 11, format);
            const auto read = PictureJob::readRequest(PictureJob::encode(PictureJob::Request{task, photo}));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->task, task);
            EXPECT_EQ(read->photo.format(), format);
            EXPECT_EQ(read->photo, photo);
        }
}

TEST(PictureJobTest, APictureKeepsItsColourSpace)
{
    QImage photo = pattern(5, 5, QImage::Format_ARGB32_Premultiplied);
    photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const auto read = PictureJob::readRequest(PictureJob::encode(PictureJob::Request{PictureJob::Task::cutOut, photo}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->photo.colorSpace(), photo.colorSpace());
    EXPECT_EQ(read->photo, photo);
}

TEST(PictureJobTest, APictureInAnotherFormatTravelsAsPremultipliedArgb)
{
    // RGB888 is not among the formats kept as they are, so the expected picture is the converted
    // one, not the original.
    const QImage photo = pattern(9, 4, QImage::Format_RGB888);
    const auto read = PictureJob::readRequest(PictureJob::encode(PictureJob::Request{PictureJob::Task::cutOut, photo}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->photo, photo.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(PictureJobTest, RepliesComeBackAsTheyWent)
{
    for (const Species species : SpeciesText::allCases)
        for (const bool isCutout : {false, true}) {
            const PetCutout::Result result{pattern(20, 30, QImage::Format_RGBA8888_Premultiplied), isCutout, species};
            const auto read = PictureJob::readReply(PictureJob::encode(PictureJob::Reply{result}));
            const auto* back = holding<PetCutout::Result>(read);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->image, result.image);
            EXPECT_EQ(back->isCutout, isCutout);
            EXPECT_EQ(back->species, species);
        }

    const PaintedHand hand{pattern(31, 17, QImage::Format_ARGB32_Premultiplied), measuredProfile()};
    const auto handBack = PictureJob::readReply(PictureJob::encode(PictureJob::Reply{hand}));
    ASSERT_TRUE(holding<PaintedHand>(handBack));
    EXPECT_EQ(*holding<PaintedHand>(handBack), hand);

    const PetCutout::Failure notAPet(PetCutout::Failure::Case::notACatOrDog);
    // The two failures are separate types in the reply, so these lines check that a refused pet
    // does not come back as a refused hand. The refusal's own case is not compared.
    EXPECT_TRUE(holding<PetCutout::Failure>(PictureJob::readReply(PictureJob::encode(PictureJob::Reply{notAPet}))));
    EXPECT_TRUE(holding<HandCutout::Failure>(PictureJob::readReply(PictureJob::encode(PictureJob::Reply{HandCutout::Failure()}))));
}

TEST(PictureJobTest, AHandWhoseProfileCannotBeWrittenIsNotEncoded)
{
    // JSON has no way to write infinity. Encoding has to throw here, because a message with a
    // broken profile would only be noticed by the reader.
    HandProfile profile = measuredProfile();
    profile.palmWidth = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)PictureJob::encode(PictureJob::Reply{PaintedHand{pattern(2, 2, QImage::Format_ARGB32), profile}}),
                 HandProfile::EncodeError);
}

namespace {

// Offsets in a reply of a pet result: magic 0-3, version 4, kind 5, isCutout 6, species 7, then
// the picture: format 8, width 9-12, height 13-16, pixels from 17, then the colour profile's size
// and the profile. In a painted hand's reply the picture starts at 6 and the hand's profile's
// length follows the picture.
struct MalformedCase {
    const char* name;
    // Gets the bytes of a valid message and returns the damaged ones; a case that needs another
    // kind of message ignores the argument and builds its own.
    std::function<QByteArray(QByteArray)> damage;
    // Chooses both the message that is damaged and the reader that has to refuse it.
    bool isRequest = false;
};

// Overwrites four bytes, lowest first: 65 becomes 65, 0, 0, 0. The four bytes must already exist,
// so callers that add a word append room for it first. The array is taken by value, which leaves
// the caller's copy as it was.
QByteArray withWord(QByteArray bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
    return bytes;
}

// The 4 by 3 picture takes 48 bytes of pixels and has no colour profile, so the message ends with
// the profile's size word. The cases rely on this when they patch or cut the last four bytes.
QByteArray petReply()
{
    return PictureJob::encode(PictureJob::Reply{PetCutout::Result{pattern(4, 3, QImage::Format_ARGB32), true, Species::cat}});
}

QByteArray handReplyWithProfile(const std::string& profile)
{
    const QImage picture = pattern(2, 2, QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes = PictureJob::encode(PictureJob::Reply{PaintedHand{picture, measuredProfile()}});
    // Six bytes of header, nine for format, width and height, sixteen for the pixels and four for
    // the empty colour profile's size: the length word is at 35. Everything from there on is
    // replaced, and the new length matches the new text, so only the profile itself can be the
    // reason for a refusal.
    const qsizetype lengthAt = 6 + 9 + 2 * 2 * 4 + 4;
    bytes.truncate(lengthAt);
    bytes = withWord(bytes + QByteArray(4, 0), lengthAt, std::uint32_t(profile.size()));
    return bytes + QByteArray::fromStdString(profile);
}

class PictureJobMalformed : public testing::TestWithParam<MalformedCase> {};

}   // namespace

TEST_P(PictureJobMalformed, ReadsAsNothing)
{
    const MalformedCase& c = GetParam();
    if (c.isRequest) {
        const QByteArray valid = PictureJob::encode(PictureJob::Request{PictureJob::Task::cutOut, pattern(4, 3, QImage::Format_ARGB32)});
        // Shows that the request reads well before the damage, so the refusal below comes from the
        // damage alone.
        ASSERT_TRUE(PictureJob::readRequest(valid));
        EXPECT_FALSE(PictureJob::readRequest(c.damage(valid), 64));
    } else {
        EXPECT_FALSE(PictureJob::readReply(c.damage(petReply()), 64));
    }
}

// The cuts end inside a field: left(12) stops one byte short of the width's end, and chopped(5)
// takes the size word and one pixel byte. A height of 4 asks for 64 pixel bytes where 48 and a
// size word follow. A request has no isCutout or species byte, so its width is at 7 and its height
// at 11. The cases that add bytes to match a changed size test the content or the bound, not a
// missing tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureJobMalformed,
    testing::Values(
        MalformedCase{"Empty", [](QByteArray) { return QByteArray(); }},
        MalformedCase{"OtherMagic", [](QByteArray b) { return b.replace(0, 1, "X"); }},
        MalformedCase{"OtherVersion", [](QByteArray b) { return b.replace(4, 1, "\x02"); }},
        MalformedCase{"UnknownKind", [](QByteArray b) { return b.replace(5, 1, "\x09"); }},
        MalformedCase{"UnknownTask", [](QByteArray b) { return b.replace(5, 1, "\x03"); }, true},
        MalformedCase{"CutOffInTheHeader", [](QByteArray b) { return b.left(5); }},
        MalformedCase{"CutOffInThePictureHeader", [](QByteArray b) { return b.left(12); }},
        MalformedCase{"CutOffInThePixels", [](QByteArray b) { return b.chopped(5); }},
        MalformedCase{"CutOffInTheColourProfileSize", [](QByteArray b) { return b.chopped(1); }},
        MalformedCase{"ColourProfileLongerThanTheRest", [](QByteArray b) { return withWord(b, b.size() - 4, 1); }},
        MalformedCase{"ColourProfileOverItsBound",
                      [](QByteArray b) { return withWord(b, b.size() - 4, 1024 * 1024 + 1) + QByteArray(1024 * 1024 + 1, 'x'); }},
        MalformedCase{"ColourProfileNotAProfile",
                      [](QByteArray b) { return withWord(b, b.size() - 4, 16) + QByteArray(16, 'x'); }},
        MalformedCase{"CutOffRequest", [](QByteArray b) { return b.chopped(1); }, true},
        MalformedCase{"ExtraBytes", [](QByteArray b) { return b + '\0'; }},
        MalformedCase{"ExtraBytesAfterARequest", [](QByteArray b) { return b + '\0'; }, true},
        MalformedCase{"IsCutoutNotABoolean", [](QByteArray b) { return b.replace(6, 1, "\x02"); }},
        MalformedCase{"UnknownSpecies", [](QByteArray b) { return b.replace(7, 1, "\x03"); }},
        MalformedCase{"UnknownFormat", [](QByteArray b) { return b.replace(8, 1, "\x07"); }},
        MalformedCase{"NoFormat", [](QByteArray b) { return b.replace(8, 1, QByteArray(1, '\0')); }},
        MalformedCase{"WiderThanTheBound", [](QByteArray b) { return withWord(b, 9, 65); }},
        MalformedCase{"AHugeWidth", [](QByteArray b) { return withWord(b, 9, 0xffffffff); }},
        MalformedCase{"ZeroWidthOnly", [](QByteArray b) { return withWord(b, 9, 0); }},
        MalformedCase{"TallerThanThePixels", [](QByteArray b) { return withWord(b, 13, 4); }},
        MalformedCase{"ANullPhotoRequest", [](QByteArray b) { return withWord(withWord(b.left(15), 7, 0), 11, 0) + QByteArray(4, 0); }, true},
        MalformedCase{"UnknownRefusal",
                      [](QByteArray) {
                          // In a refusal the byte after the kind tells which refusal it is, so
                          // this needs a failure message instead of the pet reply passed in.
                          return PictureJob::encode(PictureJob::Reply{PetCutout::Failure(PetCutout::Failure::Case::notACatOrDog)})
                              .replace(6, 1, "\x05");
                      }},
        MalformedCase{"ProfileNotJson", [](QByteArray) { return handReplyWithProfile("{\"skin\":"); }},
        MalformedCase{"ProfileNotAProfile", [](QByteArray) { return handReplyWithProfile("{\"skin\":1}"); }},
        MalformedCase{"ProfileDeeplyNested", [](QByteArray) { return handReplyWithProfile(std::string(60000, '[')); }},
        MalformedCase{"ProfileOverItsBound",
                      [](QByteArray) { return handReplyWithProfile(std::string(64 * 1024 + 1, ' ')); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureJobTest, TheBoundsHoldTheLargestPictures)
{
    // The longer side equals the bound of 64, which is still accepted; the malformed cases show
    // that 65 is not.
    const QImage photo = pattern(64, 48, QImage::Format_ARGB32_Premultiplied);
    QImage largest = pattern(64, 64, QImage::Format_ARGB32);
    // An attached colour space adds its profile to the message, so the byte limit has to leave
    // room for more than the 16384 bytes of pixels.
    largest.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_LE(PictureJob::encode(PictureJob::Request{PictureJob::Task::cutOut, largest}).size(), PictureJob::maxRequestBytes(64));
    EXPECT_TRUE(PictureJob::readRequest(PictureJob::encode(PictureJob::Request{PictureJob::Task::cutOut, photo}), 64));
    EXPECT_LE(PictureJob::encode(PictureJob::Reply{PaintedHand{pattern(64, 64, QImage::Format_ARGB32), measuredProfile()}}).size(),
              PictureJob::maxReplyBytes(64));
}
