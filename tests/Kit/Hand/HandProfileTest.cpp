/*
 * Pins down how HandProfile makes measured values plausible and how it stores them. The Lab tests
 * cover the colour conversion in both directions; the skin, percentile and clamping tests feed in
 * extreme, NaN and infinite values and expect a limit or the standard value back. The file tests
 * write a profile to a temporary folder as JSON, check the text and read it again. Reading gives
 * an empty optional for anything that is not a profile, while writing throws.
 */
#include "Kit/Hand/HandProfile.h"

#include "Kit/Hand/Lab.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Colour = HandProfile::Colour;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Compares channel by channel, so that a failure names the channel that is off.
void expectNear(const Colour& actual, const Colour& expected, double tolerance)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

// Returns the whole file as text; a file that cannot be opened gives an empty string and no error.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}   // namespace

TEST(LabTest, WhiteIsFullLightnessWithoutColourAndOutOfGamutComesBackInside)
{
    const Lab white(Colour{1, 1, 1});
    EXPECT_NEAR(white.l, 100, 1e-4);
    EXPECT_NEAR(white.a, 0, 1e-4);
    EXPECT_NEAR(white.b, 0, 1e-4);
    // These colours lie far outside what a screen colour can hold, in lightness below 0 and above
    // 100 and in both colour axes; each channel must still come back between 0 and 1.
    for (const Lab& lab : {Lab(50, 200, -200), Lab(120, -150, 150), Lab(-10, 0, 0)}) {
        const Colour c = lab.colour();
        for (const double v : {c.red, c.green, c.blue}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
    }
    // A colour already in range must survive the way to Lab and back almost unchanged, since
    // clamping sends it through that conversion.
    const Colour back = Lab(HandProfile::standard().skin).colour();
    expectNear(back, HandProfile::standard().skin, 1e-6);
}

TEST(LabTest, ANaNComponentWritesZero)
{
    // A NaN lightness would spread into all three channels, so each of them must be turned into 0
    // and the result is black.
    const Colour c = Lab(notANumber, 0, 0).colour();
    EXPECT_EQ(c, (Colour{0, 0, 0}));
}

TEST(HandProfileTest, StandardTonesAreADarkerAndALighterSkin)
{
    const HandProfile& s = HandProfile::standard();
    // The expected tones are written to three decimals, so the tolerance has to stay above their
    // rounding of 0.0005.
    expectNear(s.shadow, {0.644, 0.419, 0.319}, 1.5e-3);
    expectNear(s.highlight, {0.933, 0.777, 0.670}, 1.5e-3);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only, as GoogleTest requires.
struct SkinCase {
    const char* name;
    Colour colour;
    Colour expected;
};
class PlausibleSkin : public testing::TestWithParam<SkinCase> {};
TEST_P(PlausibleSkin, MovesAColourIntoTheRangeOfSkin)
{
    expectNear(HandProfile::plausibleSkin(GetParam().colour), GetParam().expected, 2e-3);
}
// Grey gains a warm tint, with red rising to 0.572 and blue falling to 0.435. White and black are
// pulled in from both ends of the lightness range, and pure blue ends with red as its strongest
// channel. The standard skin has to pass through unchanged, or clamping would alter a good
// profile.
INSTANTIATE_TEST_SUITE_P(Cases, PlausibleSkin,
                         testing::Values(SkinCase{"GreyTakesAWarmHue", {0.5, 0.5, 0.5}, {0.572, 0.482, 0.435}},
                                         SkinCase{"WhiteIsDarkened", {1, 1, 1}, {0.925, 0.824, 0.772}},
                                         SkinCase{"BlackIsLightened", {0, 0, 0}, {0.320, 0.243, 0.201}},
                                         SkinCase{"BlueTurnsTowardsRed", {0, 0, 1}, {0.493, 0.209, 0.193}},
                                         SkinCase{"StandardSkinStays", {0.87, 0.68, 0.56}, {0.87, 0.68, 0.56}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandProfileTest, PlausibleSkinOfANaNIsExactlyTheStandardSkin)
{
    // One NaN channel discards the whole colour, the two good channels included. The comparison is
    // exact because the standard skin is returned as it is, without a conversion.
    EXPECT_EQ(HandProfile::plausibleSkin({0.5, notANumber, 0.5}), HandProfile::standard().skin);
    // Infinite components are limited first: this is pure red, made a plausible skin like any colour.
    EXPECT_EQ(HandProfile::plausibleSkin({infinity, -infinity, -infinity}), HandProfile::plausibleSkin({1, 0, 0}));
}

TEST(HandProfileTest, PercentilePicksFromTheSortedValues)
{
    // The input need not be sorted, and the result is one of the values, not a mix of two. With
    // five values, 0.65 lies 2.6 steps after the first, and the fourth value is picked.
    EXPECT_EQ(HandProfile::percentile({3, 1, 2}, 0.65), 2);
    EXPECT_EQ(HandProfile::percentile({1, 2, 3, 4, 5}, 0.65), 4);
    EXPECT_EQ(HandProfile::percentile({1, 5, 2, 4, 3}, 1.0), 5);
    // A fraction that is NaN picks the smallest value and an infinite one the largest, so no index
    // can fall outside the list.
    EXPECT_EQ(HandProfile::percentile({2, 1}, notANumber), 1);
    EXPECT_EQ(HandProfile::percentile({2, 1}, infinity), 2);
    // An empty list has nothing to pick from and gives 0.
    EXPECT_EQ(HandProfile::percentile({}, 0.5), 0);
}

TEST(HandProfileTest, ClampedStandardIsTheStandardUpToColourRounding)
{
    const HandProfile& s = HandProfile::standard();
    // Clamping recomputes the colours, which can shift them in the last digits, but leaves the
    // other fields of the standard profile exactly as they were.
    HandProfile c = s.clamped();
    expectNear(c.skin, s.skin, 1e-6);
    expectNear(c.shadow, s.shadow, 1e-6);
    expectNear(c.highlight, s.highlight, 1e-6);
    // With the three colours put back, the exact comparison below covers all the remaining fields.
    c.skin = s.skin;
    c.shadow = s.shadow;
    c.highlight = s.highlight;
    EXPECT_EQ(c, s);
}

// One case changes a standard profile through one function and reads a single number back through
// another, so the same test body serves any field.
struct ClampCase {
    const char* name;
    std::function<void(HandProfile&)> change;
    std::function<double(const HandProfile&)> field;
    double expected;
};
class Clamped : public testing::TestWithParam<ClampCase> {};
TEST_P(Clamped, LimitsEachFieldToThePlausible)
{
    HandProfile p = HandProfile::standard();
    GetParam().change(p);
    EXPECT_DOUBLE_EQ(GetParam().field(p.clamped()), GetParam().expected);
}
// Readers used by several cases; fields that only one case needs are read by a lambda written in
// place.
const auto palmLength = [](const HandProfile& p) { return p.palmLength; };
const auto palmWidth = [](const HandProfile& p) { return p.palmWidth; };
const auto thumbWidth = [](const HandProfile& p) { return p.thumb.width; };
const auto thumbAngle = [](const HandProfile& p) { return p.thumb.angle; };
const auto middleKnuckle = [](const HandProfile& p) { return p.middle.knuckle; };
// There are two kinds of answer to a bad value. A number beyond its range goes to the nearer
// limit, as palm widths of 0.5 and 2.0 become 0.8 and 1.45. A NaN has no nearer limit, so the palm
// width falls back to the standard 1.08. The palm length differs: negative, NaN and infinite
// values all become 0. The middle knuckle is held at 1 whatever is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamped,
    testing::Values(ClampCase{"NegativePalmLength", [](HandProfile& p) { p.palmLength = -3; }, palmLength, 0},
                    ClampCase{"NaNPalmLength", [](HandProfile& p) { p.palmLength = notANumber; }, palmLength, 0},
                    ClampCase{"InfinitePalmLength", [](HandProfile& p) { p.palmLength = infinity; }, palmLength, 0},
                    ClampCase{"MeasuredPalmLength", [](HandProfile& p) { p.palmLength = 512.5; }, palmLength, 512.5},
                    ClampCase{"NarrowPalm", [](HandProfile& p) { p.palmWidth = 0.5; }, palmWidth, 0.8},
                    ClampCase{"WidePalm", [](HandProfile& p) { p.palmWidth = 2.0; }, palmWidth, 1.45},
                    ClampCase{"NaNPalm", [](HandProfile& p) { p.palmWidth = notANumber; }, palmWidth, 1.08},
                    ClampCase{"ThinThumb", [](HandProfile& p) { p.thumb.width = 0.05; }, thumbWidth, 0.1375},
                    ClampCase{"ThickThumb", [](HandProfile& p) { p.thumb.width = 1.0; }, thumbWidth, 0.4},
                    ClampCase{"ThumbTooClose", [](HandProfile& p) { p.thumb.angle = 5; }, thumbAngle, 10},
                    ClampCase{"ThumbTooFar", [](HandProfile& p) { p.thumb.angle = 80; }, thumbAngle, 50},
                    ClampCase{"MiddleKnuckleLow", [](HandProfile& p) { p.middle.knuckle = 0.9; }, middleKnuckle, 1},
                    ClampCase{"MiddleKnuckleNaN", [](HandProfile& p) { p.middle.knuckle = notANumber; }, middleKnuckle, 1},
                    ClampCase{"LittleKnuckleHigh", [](HandProfile& p) { p.little.knuckle = 1.5; },
                              [](const HandProfile& p) { return p.little.knuckle; }, 0.9},
                    ClampCase{"RingKnuckleLow", [](HandProfile& p) { p.ring.knuckle = 0.1; },
                              [](const HandProfile& p) { return p.ring.knuckle; }, 0.78}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandProfileTest, ClampedAlwaysHasThreePhalangesEachLimited)
{
    HandProfile p = HandProfile::standard();
    // Covers a list that is too short, one that is too long with bad values in it, and an empty
    // one.
    p.index.phalanges = {0.5};
    p.ring.phalanges = {0.01, 9, notANumber, 0.3, 0.3};
    p.thumb.phalanges = {};
    const HandProfile c = p.clamped();
    // The given 0.5 is kept, and the two lengths that are lacking come from the standard finger.
    EXPECT_EQ(c.index.phalanges, (std::vector<double>{0.5, 0.28, 0.28}));
    // Each length is held between 0.6 and 1.6 times its standard one. So 0.01 becomes 0.6 * 0.43 =
    // 0.258, 9 becomes 1.6 * 0.28 = 0.448, the NaN becomes the standard 0.28, and the fourth and
    // fifth values are dropped.
    EXPECT_EQ(c.ring.phalanges, (std::vector<double>{0.6 * 0.43, 1.6 * 0.28, 0.28}));
    EXPECT_EQ(c.thumb.phalanges, HandProfile::standard().thumb.phalanges);
}

TEST(HandProfileTest, ClampedDerivesTonesAnewFromTheNewSkin)
{
    HandProfile p = HandProfile::standard();
    p.skin = {0.6, 0.45, 0.35};
    // A magenta shadow that must not survive, because clamping ignores the stored tones.
    p.shadow = {1, 0, 1};
    const HandProfile c = p.clamped();
    // The tones follow from the clamped skin, not from the one put in, so they always fit the
    // colour beside them.
    const auto [shadow, highlight] = HandProfile::tones(c.skin);
    EXPECT_EQ(c.shadow, shadow);
    EXPECT_EQ(c.highlight, highlight);
}

TEST(HandProfileFileTest, RoundTripsWithSortedKeysAndNoSideKeyWhenAbsent)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "profile.json";
    HandProfile p = HandProfile::standard();
    p.palmLength = 312.25;
    p.shadow = {0.1, 0.2, 0.3};   // stored tones are read as stored, not derived again
    p.write(file);
    const std::string text = slurp(file);
    // An absent side leaves the key out altogether; it is not written as null.
    EXPECT_EQ(text.find("\"side\""), std::string::npos);
    const std::vector<std::string> order = {"\"highlight\"", "\"index\"",  "\"little\"", "\"middle\"", "\"palmLength\"",
                                            "\"palmWidth\"", "\"ring\"",   "\"shadow\"", "\"skin\"",   "\"thumb\""};
    // Looks for each key after a line break and exactly two spaces, which only the outermost keys
    // have, so an equal name nested deeper would not match. Each position must lie beyond the one
    // before, which proves the order.
    std::size_t last = 0;
    for (const std::string& key : order) {
        const std::size_t at = text.find("\n  " + key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(HandProfile::read(file), p);

    // Overwriting the same file also shows that nothing of the earlier text is left behind.
    p.side = HandProfile::Side::left;
    p.write(file);
    EXPECT_NE(slurp(file).find("\"side\": \"left\""), std::string::npos);
    EXPECT_EQ(HandProfile::read(file), p);
}

TEST(HandProfileFileTest, RefusesANumberThatIsNotFiniteAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "profile.json";
    HandProfile::standard().write(file);
    for (const double bad : {notANumber, infinity}) {
        HandProfile p = HandProfile::standard();
        // The bad number sits deep inside a finger, so checking only the outer fields would miss
        // it.
        p.ring.phalanges[1] = bad;
        EXPECT_THROW(p.write(file), HandProfile::EncodeError);
    }
    // The failed writes must not have touched the file: it still reads as the profile written
    // first.
    EXPECT_EQ(HandProfile::read(file), HandProfile::standard());
    // Writing does not create a missing folder, and it reports this with a different exception
    // from that for a bad number.
    EXPECT_THROW(HandProfile::standard().write(file.parent_path() / "missing" / "profile.json"), fs::filesystem_error);
}

TEST(HandProfileFileTest, ReadsNoProfileFromAnythingElse)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "profile.json";
    EXPECT_EQ(HandProfile::read(file), std::nullopt);   // missing
    HandProfile::standard().write(file);
    const std::string good = slurp(file);
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the file is read.
    const auto readWith = [&](const std::string& text) {
        std::ofstream(file) << text;
        return HandProfile::read(file);
    };
    // Changes only the first match, which for a brace is the one that opens the whole document.
    // The text looked for must occur in the file, or std::string::replace throws.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The side may be absent, but once present it must be a known word: neither an unknown one nor
    // a number is quietly treated as absent.
    EXPECT_EQ(readWith(replaced("{", "{\n  \"side\": \"up\",")), std::nullopt);
    EXPECT_EQ(readWith(replaced("{", "{\n  \"side\": 1,")), std::nullopt);
    // Renaming the key checks two things at once, that a required key is missed and that the
    // unknown one does not stand in for it.
    EXPECT_EQ(readWith(replaced("\"palmWidth\"", "\"palmBreadth\"")), std::nullopt);
    EXPECT_EQ(readWith(replaced("\"palmWidth\": 1.08", "\"palmWidth\": \"wide\"")), std::nullopt);
    EXPECT_EQ(readWith("[1, 2]"), std::nullopt);
    EXPECT_EQ(readWith("not json"), std::nullopt);
    const std::optional<HandProfile> extra = readWith(replaced("{", "{\n  \"colourSpace\": \"sRGB\","));
    EXPECT_EQ(extra, HandProfile::standard());   // unknown keys are ignored
    EXPECT_EQ(readWith(replaced("{", "{\n  \"side\": \"right\",")).value().side, HandProfile::Side::right);
}
