/*
 * Drives the pet cut-out code from photo to finished picture, with the recognition answers
 * scripted in a ScriptedVision so that each case decides what was seen. The make tests run the
 * whole path: an animal is detected, its box goes into one mask request, and the masked subject is
 * cropped out, or the whole photo is scaled when nothing can be lifted. Further tests call single
 * functions with small made-up pictures and label arrays. The load tests go through files on disk,
 * since size limits, orientation and refusals depend on the bytes the decoder meets.
 */
#include "Kit/Pet/PetCutout.h"

#include "tests/Kit/Pet/ScriptedVision.h"
#include "tests/RemovedAtEnd.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <fstream>
#include <unordered_set>
#include <limits>

#include <sys/stat.h>

namespace {

using Object = Platform::Vision::RecognizedObject;
using Observation = Platform::Vision::InstanceObservation;

// Boxes are fractions of the picture, not pixels, with y counted up from the bottom edge. In a 100
// × 100 picture boxA spans columns 10 to 39 and, counted from the top, rows 40 to 79.
const QRectF boxA(0.1, 0.2, 0.3, 0.4);
const QRectF boxB(0.5, 0.5, 0.4, 0.4);

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A mask whose pixels in `rect` carry `label`, at the given size.
QImage maskWith(QSize size, std::initializer_list<std::pair<QRect, int>> regions)
{
    // One byte per pixel: the grey value is the instance label itself and 0 is background. The
    // fill is needed because a new QImage holds uninitialised memory.
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    // QRect::right() and bottom() name the last column and row inside the rectangle, hence <= in
    // the loops: QRect(10, 20, 60, 50) covers columns 10 to 69 and rows 20 to 69. Regions must lie
    // within the mask, and a later one overwrites an earlier one.
    for (const auto& [rect, label] : regions)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                mask.scanLine(y)[x] = uchar(label);
    return mask;
}

// ---- detectAnimal ----

struct AnimalCase {
    const char* name;
    // std::nullopt stands for a request that failed, an empty vector for one that succeeded and
    // found nothing. Both must end without an animal.
    std::optional<std::vector<Object>> objects;
    std::optional<PetCutout::Animal> expected;
};

// GoogleTest picks this overload up and prints the case name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const AnimalCase& c, std::ostream* os)
{
    *os << c.name;
}

class DetectAnimal : public testing::TestWithParam<AnimalCase> {};

TEST_P(DetectAnimal, TakesTheMostConfidentCatOrDog)
{
    ScriptedVision vision;
    vision.animals = GetParam().objects;
    EXPECT_EQ(PetCutout::detectAnimal(filled(10, 10, Qt::white), vision), GetParam().expected);
}

// Labels are compared, not each object's best one: in OtherLabelsIgnored the first object is a
// Bird at 0.99, yet its Cat label at 0.3 wins because nothing else is a cat or dog. A later label
// must be strictly more confident to replace an earlier one, so 0.7 against 0.7 keeps the first,
// and a confidence of 0 does not count as a sighting.
INSTANTIATE_TEST_SUITE_P(Cases, DetectAnimal, testing::Values(
    AnimalCase{"DogAboveCat", std::vector<Object>{{boxA, {{"Cat", 0.6}}}, {boxB, {{"Dog", 0.9}}}},
               PetCutout::Animal{Species::dog, boxB}},
    AnimalCase{"TieKeepsTheFirst", std::vector<Object>{{boxA, {{"Dog", 0.7}}}, {boxB, {{"Cat", 0.7}}}},
               PetCutout::Animal{Species::dog, boxA}},
    AnimalCase{"OtherLabelsIgnored", std::vector<Object>{{boxA, {{"Bird", 0.99}, {"Cat", 0.3}}}, {boxB, {{"Horse", 0.95}}}},
               PetCutout::Animal{Species::cat, boxA}},
    AnimalCase{"OnlyOtherAnimals", std::vector<Object>{{boxA, {{"Bird", 0.99}}}, {boxB, {{"Horse", 0.95}}}}, std::nullopt},
    AnimalCase{"ZeroConfidence", std::vector<Object>{{boxA, {{"Cat", 0.0}}}}, std::nullopt},
    AnimalCase{"NothingFound", std::vector<Object>{}, std::nullopt},
    AnimalCase{"RequestFailed", std::nullopt, std::nullopt},
    AnimalCase{"AnAnimalOfNoKnownKind", std::vector<Object>{{boxB, {{"Animal", 0.8}}}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- make ----

TEST(PetCutoutMake, WithoutAnAnimalFailsWithTheUsersMessage)
{
    ScriptedVision vision;
    vision.animals = std::vector<Object>{{boxA, {{"Bird", 0.9}}}};
    try {
        (void)PetCutout::make(filled(100, 100, Qt::white), vision);
        FAIL() << "no failure";
    } catch (const PetCutout::Failure& failure) {
        // Failures compare by value. The set on the next line also needs a hash that agrees with
        // this equality, or count() would miss the copy.
        EXPECT_EQ(failure, PetCutout::Failure(PetCutout::Failure::Case::notACatOrDog));
        EXPECT_EQ(std::unordered_set<PetCutout::Failure>{failure}.count(failure), 1u);
        EXPECT_EQ(failure.message(), QStringLiteral("Tessiv couldn't find a cat or a dog in that photo. Try one where your pet is clearly in view."));
    }
    // make must give up before it asks for a mask: without an animal there is no box to ask about.
    EXPECT_TRUE(vision.maskRequests.empty());
}

// Each of these leaves nothing to lift off, so the whole photo, scaled, is the pet.
TEST(PetCutoutMake, FallsBackToTheWholePhoto)
{
    const QImage photo = filled(1280, 960, Qt::red);
    const QImage transparent = filled(1280, 960, Qt::transparent);
    const QSize size = photo.size();
    struct Case {
        const char* name;
        QImage photo;
        std::optional<std::vector<Observation>> masks;
    };
    // The rows give up at ever later points: no answer, an answer without observations, an
    // observation without instances, an instance list naming label 1 while no mask pixel carries
    // it, and a mask that does select pixels, but of a fully transparent photo, so nothing opaque
    // is left to crop.
    const Case cases[] = {
        {"RequestFailed", photo, std::nullopt},
        {"NoObservation", photo, std::vector<Observation>{}},
        {"NoInstances", photo, std::vector<Observation>{{photo, maskWith(size, {}), {}}}},
        {"MaskMissesItsInstances", photo, std::vector<Observation>{{photo, maskWith(size, {}), {1}}}},
        {"TransparentSubject", transparent, std::vector<Observation>{{transparent, maskWith(size, {{QRect(10, 10, 50, 50), 1}}), {1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedVision vision;
        vision.animals = std::vector<Object>{{boxA, {{"Cat", 0.8}}}};
        vision.masks = c.masks;
        const PetCutout::Result result = PetCutout::make(c.photo, vision);
        EXPECT_FALSE(result.isCutout);
        EXPECT_EQ(result.species, Species::cat);
        // The longer side is brought to 640, so 1280 × 960 is halved. The detected species
        // survives even though the lifting failed.
        EXPECT_EQ(result.image.size(), QSize(640, 480));
        // ASSERT rather than EXPECT, because front() on an empty list is undefined.
        ASSERT_EQ(vision.maskRequests.size(), 1u);
        EXPECT_EQ(vision.maskRequests.front(), boxA);
    }
}

TEST(PetCutoutMake, LiftsTheInstancesInsideTheAnimalsBox)
{
    // The box covers the left half; instance 2 on the right is another object.
    const QImage photo = filled(200, 100, Qt::blue);
    const QRectF leftHalf(0, 0, 0.5, 1);
    ScriptedVision vision;
    vision.animals = std::vector<Object>{{leftHalf, {{"Dog", 0.8}}}};
    // Label 1 fills columns 10 to 69, wholly within the box's columns 0 to 99; label 2 starts at
    // column 150.
    vision.masks = std::vector<Observation>{
        {photo, maskWith(photo.size(), {{QRect(10, 20, 60, 50), 1}, {QRect(150, 10, 30, 30), 2}}), {1, 2}}};
    const PetCutout::Result result = PetCutout::make(photo, vision);
    EXPECT_TRUE(result.isCutout);
    EXPECT_EQ(result.species, Species::dog);
    // The crop fits instance 1 alone. Had instance 2 been kept, the result would span columns 10
    // to 179 and rows 10 to 69, which is 170 × 60.
    EXPECT_EQ(result.image.size(), QSize(60, 50));
    EXPECT_EQ(result.image.pixelColor(30, 25), QColor(Qt::blue));
}

TEST(PetCutoutLiftSubject, KeepsEveryInstanceWhenNoneIsInsideTheBox)
{
    const QImage photo = filled(200, 100, Qt::green);
    ScriptedVision vision;
    vision.masks = std::vector<Observation>{
        {photo, maskWith(photo.size(), {{QRect(10, 10, 20, 20), 1}, {QRect(150, 60, 30, 30), 2}}), {1, 2}}};
    // This box spans columns 80 to 99, which neither instance touches. With no label to prefer,
    // liftSubject keeps them all instead of answering with nothing.
    const std::optional<QImage> subject = PetCutout::liftSubject(photo, QRectF(0.4, 0.4, 0.1, 0.1), vision);
    ASSERT_TRUE(subject);
    // Columns 10 to 179 and rows 10 to 89 hold both instances. The crop is offset by (10, 10), so
    // (85, 40) below is photo pixel (95, 50), which carries no label, and (5, 5) is (15, 15),
    // inside instance 1.
    EXPECT_EQ(subject->size(), QSize(170, 80));
    EXPECT_EQ(subject->pixelColor(85, 40).alpha(), 0);   // between the two instances
    EXPECT_EQ(subject->pixelColor(5, 5), QColor(Qt::green));
}

// ---- instances ----

struct LabelCase {
    const char* name;
    std::vector<std::pair<int, int>> labelsInsideOutside;   // per label from 1: pixels inside, outside
    std::set<int> expected;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskInstances : public testing::TestWithParam<LabelCase> {};

// The box is the left half of a 100 × 100 mask; each label's pixels are laid out inside, then outside it.
TEST_P(MaskInstances, KeepsLabelsMostlyInsideAndTheOneMostInside)
{
    constexpr int side = 100;
    std::vector<std::uint8_t> labels(side * side, 0);
    // The counters run on from one label to the next, so no label overwrites the pixels of
    // another.
    int insideAt = 0, outsideAt = 0;
    int label = 1;
    for (const auto& [inside, outside] : GetParam().labelsInsideOutside) {
        // Fills the left half in rows of 50: of 60 pixels, 50 take row 0 and ten start row 1. The
        // outside loop does the same from column 50 on. Each half has room for 5000 pixels in all.
        for (int i = 0; i < inside; ++i, ++insideAt)
            labels[std::size_t((insideAt / 50) * side + insideAt % 50)] = std::uint8_t(label);
        for (int i = 0; i < outside; ++i, ++outsideAt)
            labels[std::size_t((outsideAt / 50) * side + 50 + outsideAt % 50)] = std::uint8_t(label);
        ++label;
    }
    EXPECT_EQ(PetCutout::instances(labels, side, side, QRectF(0, 0, 0.5, 1), 0.5), GetParam().expected);
}

// A label passes with at least half of its pixels in the box, and the label with the most pixels
// inside is kept whatever its share. In ExactlyHalfPasses label 1 passes with 5 of 10, while label
// 2 has only 50 of 110 but is the one most inside. MostInsideDespiteShare keeps 100 of 1000. When
// no label has a pixel inside, the set is empty.
INSTANTIATE_TEST_SUITE_P(Cases, MaskInstances, testing::Values(
    LabelCase{"ShareDecides", {{60, 40}, {2, 8}}, {1}},
    LabelCase{"SeveralPass", {{60, 40}, {2, 8}, {40, 10}}, {1, 3}},
    LabelCase{"ExactlyHalfPasses", {{5, 5}, {50, 60}}, {1, 2}},
    LabelCase{"MostInsideDespiteShare", {{100, 900}}, {1}},
    LabelCase{"TieGoesToTheLowerLabel", {{10, 90}, {10, 90}}, {1}},
    LabelCase{"NothingInside", {{0, 50}, {0, 20}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetCutoutInstances, ReadsBoxRowsFromTheTop)
{
    // Label 1 fills the top row of a 4 × 4 mask, label 2 the bottom row; the box is the bottom quarter.
    std::vector<std::uint8_t> labels(16, 0);
    for (int x = 0; x < 4; ++x) {
        labels[std::size_t(x)] = 1;
        labels[std::size_t(12 + x)] = 2;
    }
    // The box's y runs up from the bottom while mask rows run down from the top, so y from 0 to
    // 0.25 of four rows is row 3, at indexes 12 to 15. Without the flip the answer would be label
    // 1.
    EXPECT_EQ(PetCutout::instances(labels, 4, 4, QRectF(0, 0, 1, 0.25), 0.5), std::set<int>{2});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN coordinate must select nothing. Converting NaN to an integer row or column is
    // undefined in C++, so it has to be caught before that.
    EXPECT_EQ(PetCutout::instances(labels, 4, 4, QRectF(nan, 0, 1, 1), 0.5), std::set<int>{});
}

TEST(PetCutoutInstances, TakesOnlyTheFirstWidthBytesOfEachMaskRow)
{
    QImage mask = maskWith(QSize(5, 2), {{QRect(0, 0, 5, 1), 1}});   // rows padded to 8 bytes
    // Without padding the loop below would write nothing and the test would prove nothing.
    ASSERT_GT(mask.bytesPerLine(), 5);
    // Marks the padding with a label that is nowhere in the picture. Reading the bytes as one run
    // of width × height would take padding for pixels and bring in label 9.
    for (int y = 0; y < 2; ++y)
        for (int x = 5; x < mask.bytesPerLine(); ++x)
            mask.scanLine(y)[x] = 9;
    EXPECT_EQ(PetCutout::instances(mask, QRectF(0, 0, 1, 1)), std::set<int>{1});
    // A null mask, or one that is not Grayscale8, gives std::nullopt. That differs from the empty
    // set, which means a readable mask in which no label qualified.
    EXPECT_EQ(PetCutout::instances(QImage(), QRectF(0, 0, 1, 1)), std::nullopt);
    EXPECT_EQ(PetCutout::instances(filled(5, 2, Qt::white), QRectF(0, 0, 1, 1)), std::nullopt);
}

// ---- opaque bounds, scaling, top edge ----

TEST(PetCutoutOpaqueBounds, HoldsEveryPixelAboveTheThreshold)
{
    QImage picture = filled(40, 30, Qt::transparent);
    picture.setPixelColor(5, 7, QColor(0, 0, 0, 9));
    picture.setPixelColor(20, 25, QColor(255, 0, 0, 255));
    picture.setPixelColor(30, 2, QColor(0, 0, 0, 8));   // at the threshold: not opaque
    // Both ends count: 20 − 5 + 1 = 16 wide and 25 − 7 + 1 = 19 high. Were alpha 8 counted too,
    // the pixel at (30, 2) would stretch the bounds to 26 × 24.
    EXPECT_EQ(PetCutout::opaqueBounds(picture, 8), QRect(5, 7, 16, 19));
    EXPECT_EQ(PetCutout::cropToOpaque(picture, 8)->size(), QSize(16, 19));
    EXPECT_EQ(PetCutout::opaqueBounds(filled(40, 30, Qt::transparent), 8), std::nullopt);
    EXPECT_EQ(PetCutout::cropToOpaque(filled(40, 30, Qt::transparent), 8), std::nullopt);
}

struct ScaleCase {
    const char* name;
    QSize from;
    QSize to;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scaled : public testing::TestWithParam<ScaleCase> {};

TEST_P(Scaled, FitsTheLongerSideTruncatingNeverEnlarging)
{
    const QImage picture = filled(GetParam().from.width(), GetParam().from.height(), Qt::gray);
    const QImage out = PetCutout::scaled(picture, 640);
    EXPECT_EQ(out.size(), GetParam().to);
    // cacheKey() is equal only while two QImages share their pixels, so this also catches a
    // needless redraw at the same size.
    if (GetParam().from == GetParam().to) {
        EXPECT_EQ(out.cacheKey(), picture.cacheKey());   // the same picture, not a copy
    }
}

// The shorter side is truncated: 999 × 640 ÷ 1000 = 639.36 gives 639. It does not drop below 1:
// Thin works out at 640 ÷ 1281, just under a half, and still gets one row. LongerSideExact wants
// 640 itself, where multiplying 1077 by a rounded factor could truncate to 639.
INSTANTIATE_TEST_SUITE_P(Cases, Scaled, testing::Values(
    ScaleCase{"Landscape", {4000, 3000}, {640, 480}}, ScaleCase{"Portrait", {3000, 4000}, {480, 640}},
    ScaleCase{"Small", {500, 300}, {500, 300}}, ScaleCase{"Exactly", {640, 200}, {640, 200}},
    ScaleCase{"Thin", {1281, 1}, {640, 1}}, ScaleCase{"Truncated", {1000, 999}, {640, 639}},
    ScaleCase{"LongerSideExact", {1077, 500}, {640, 297}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetCutoutTopEdge, FindsTheFirstOpaqueRowPerColumn)
{
    QImage picture = filled(200, 100, Qt::transparent);
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixelColor(x, y, Qt::black);
    // Rows 50 to 99 are black, so the first opaque row lies at 50 ÷ 100 = 0.5 of the height in
    // each of the 48 columns. The tolerance below allows about one and a half rows of the 100.
    const std::vector<double> halfway = PetCutout::topEdge(picture, 48, 40);
    ASSERT_EQ(halfway.size(), 48u);
    for (const double v : halfway)
        EXPECT_NEAR(v, 0.5, 1.5 / 96);
    // A column without opaque pixels answers 1.0, the bottom edge, so an empty column is not
    // mistaken for one that reaches the top.
    EXPECT_EQ(PetCutout::topEdge(filled(200, 100, Qt::transparent), 48, 40), std::vector<double>(48, 1.0));
    EXPECT_TRUE(PetCutout::topEdge(picture, 0, 40).empty());
}

TEST(PetCutoutTop, AveragesTheSpanOfFractions)
{
    // A fraction becomes an index by multiplying with the count: of four values, 0.5 is index 2
    // and 0.75 index 3. Both ends are included, so that span gives (0.3 + 0.4) ÷ 2 = 0.35.
    // Fractions outside 0 to 1 clamp to the nearest end, and NaN counts as index 0.
    const std::vector<double> values{0.1, 0.2, 0.3, 0.4};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(PetCutout::top({}, 0, 1), 0);
    EXPECT_DOUBLE_EQ(PetCutout::top(values, 0, 1), 0.25);    // the last index clamps to n − 1
    EXPECT_DOUBLE_EQ(PetCutout::top(values, 0.5, 0.75), 0.35);
    EXPECT_DOUBLE_EQ(PetCutout::top(values, 0.75, 0.25), 0.4);   // `to` before `from`: the value at `from`
    EXPECT_DOUBLE_EQ(PetCutout::top(values, 2, 3), 0.4);
    EXPECT_DOUBLE_EQ(PetCutout::top(values, -1, 0), 0.1);
    EXPECT_DOUBLE_EQ(PetCutout::top(values, nan, nan), 0.1);
}

// ---- load ----

class PetCutoutLoad : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty directory that
    // goes away with its contents afterwards.
    QTemporaryDir dir;
    std::filesystem::path write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The destructor closes and flushes the file as write() returns, so the bytes are on disk
        // before load opens the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    }
};

TEST_F(PetCutoutLoad, DecodesDownsampledToTheLimit)
{
    const std::filesystem::path file = std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "cat.jpg";
    const std::optional<QImage> small = PetCutout::load(file, 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(std::max(small->width(), small->height()), 100);
    // A limit above the picture's own size must not enlarge it.
    const std::optional<QImage> whole = PetCutout::load(file, 2048);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), QSize(320, 320));

    // A width whose scale factor, in floating point, would leave it at 2047.
    QImage wide(2215, 4, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(path));
    const std::optional<QImage> fitted = PetCutout::load(path.toStdString(), 2048);
    ASSERT_TRUE(fitted);
    // The height is truncated as in scaled: 4 × 2048 ÷ 2215 = 3.7 gives 3.
    EXPECT_EQ(fitted->size(), QSize(2048, 3));
}

// JPEG bytes of `picture` with an Exif orientation tag; Qt's writer turns the pixels instead of
// recording one, so the tag is put in by hand.
QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    // Little-endian TIFF header, one IFD entry: tag 0x0112 (orientation), SHORT, count 1.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // The value goes low byte first, to match the little-endian header. The six zeros are the
    // unused half of the entry's four-byte value field and the four-byte offset saying that no
    // further IFD follows.
    exif.append(char(orientation & 0xff)).append(char(orientation >> 8)).append(QByteArray(6, '\0'));
    // A JPEG segment length counts its own two bytes but not the marker, and is written high byte
    // first, unlike the TIFF data inside. Here it is 32 + 2 = 34.
    const int length = int(exif.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    // The new segment goes straight after the two-byte start-of-image marker, ahead of all other
    // segments.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST_F(PetCutoutLoad, TurnsAPhotoUpright)
{
    // Stored 80 × 40 with a blue left edge, tagged to be turned a quarter clockwise: upright the
    // blue edge is on top, and the limit applies to the longer side either way.
    QImage stored = filled(80, 40, Qt::red);
    // The painter is a temporary, so it has finished with the image by the end of the statement
    // and the picture can be saved.
    QPainter(&stored).fillRect(0, 0, 10, 40, Qt::blue);
    const std::filesystem::path file = write("turned.jpg", jpegWithOrientation(stored, 6));
    for (const auto& [limit, size] : {std::pair{2048, QSize(40, 80)}, std::pair{40, QSize(20, 40)}}) {
        SCOPED_TRACE(limit);
        const std::optional<QImage> upright = PetCutout::load(file, limit);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->size(), size);
        // The blue band is ten rows high once upright, five at limit 40, so row 1 lies within it.
        // JPEG is lossy, hence bounds below instead of exact colours.
        const QColor top = upright->pixelColor(size.width() / 2, 1);
        EXPECT_GT(top.blue(), 200);
        EXPECT_LT(top.red(), 50);
    }
}

TEST_F(PetCutoutLoad, RefusesWhatCannotBeDecodedSafely)
{
    const std::filesystem::path cat = std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "cat.jpg";
    QFile catFile(QString::fromStdString(cat.string()));
    ASSERT_TRUE(catFile.open(QIODevice::ReadOnly));
    const QByteArray jpeg = catFile.readAll();
    // A header that promises 60000 × 60000 pixels (14 GB decoded) in a format that cannot decode scaled.
    QByteArray huge("P6\n60000 60000\n255\n");
    huge.append(QByteArray(64, '\x7f'));

    EXPECT_EQ(PetCutout::load(write("huge.ppm", huge), 2048), std::nullopt);
    EXPECT_EQ(PetCutout::load(write("garbage.jpg", QByteArray(512, '\x42')), 2048), std::nullopt);
    EXPECT_EQ(PetCutout::load(write("empty.png", {}), 2048), std::nullopt);
    EXPECT_EQ(PetCutout::load(write("headonly.jpg", jpeg.left(200)), 2048), std::nullopt);
    EXPECT_EQ(PetCutout::load(dir.filePath(QStringLiteral("missing.jpg")).toStdString(), 2048), std::nullopt);
    // The same fixture loads in DecodesDownsampledToTheLimit, so here the limit of 0 alone is the
    // reason for the refusal.
    EXPECT_EQ(PetCutout::load(cat, 0), std::nullopt);
}

// A one-colour JPEG whose frame header claims `side` × `side` pixels; its scan covers far less.
QByteArray jpegClaiming(int side, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(filled(64, 64, Qt::red));
    // The frame header opens with FF C2 in a progressive JPEG and FF C0 in a baseline one. Two
    // length bytes and one precision byte follow, so the height stands at offset 5 and the width
    // at 7, each high byte first: 12000 is written as 2E E0.
    const qsizetype frame = jpeg.indexOf(progressive ? "\xff\xc2" : "\xff\xc0");
    for (const qsizetype at : {frame + 5, frame + 7}) {
        jpeg[at] = char(side >> 8);
        jpeg[at + 1] = char(side & 0xff);
    }
    return jpeg;
}

// A progressive JPEG holds every coefficient of its frame while it decodes, however small it decodes
// to, so its frame counts in full; a sequential one decodes row by row, at a fraction of its size.
TEST_F(PetCutoutLoad, CountsWhatAProgressiveJpegHoldsWhileDecoding)
{
    // Both 12000 rows claim the same size, so only the kind of JPEG decides between them. The
    // small progressive one shows that being progressive is no reason for refusal in itself.
    const struct {
        int side;
        bool progressive;
        bool loads;
    } cases[] = {{64, true, true}, {12000, true, false}, {12000, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << (c.progressive ? " progressive" : " sequential"));
        EXPECT_EQ(PetCutout::load(write("claims.jpg", jpegClaiming(c.side, c.progressive)), 2048).has_value(), c.loads);
    }
}

// The decoder skips fill bytes and junk in front of a marker, so such bytes cannot hide the frame.
TEST_F(PetCutoutLoad, CountsTheFrameWhateverStandsBetweenTheMarkers)
{
    const QByteArray plain = jpegClaiming(64, true);
    const QByteArray huge = jpegClaiming(12000, true);
    const qsizetype frame = huge.indexOf("\xff\xc2");
    // Each entry puts extra bytes directly before the frame marker of the same oversized file. FF
    // followed by 00 is not a marker, so a scan that takes any FF for one would lose its way in
    // the last entry.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"fill bytes", huge.left(frame) + QByteArray(3, '\xff') + huge.mid(frame)},
        {"junk", huge.left(frame) + QByteArray("\x00\x12\x34junk", 7) + huge.mid(frame)},
        {"zero-stuffed junk", huge.left(frame) + QByteArray("\xff\x00\xff\x00", 4) + huge.mid(frame)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PetCutout::load(write("hidden.jpg", c.bytes), 2048), std::nullopt);
    }
    EXPECT_EQ(PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Photos" / "hidden-frame.jpg", 2048), std::nullopt);
    // The same bytes around a small frame decode as the decoder reads them.
    const qsizetype small = plain.indexOf("\xff\xc2");
    EXPECT_TRUE(PetCutout::load(write("fill.jpg", plain.left(small) + QByteArray(3, '\xff') + plain.mid(small)), 2048));
}

// A GIF draws its first frame on a logical screen that can be far larger than the frame.
TEST_F(PetCutoutLoad, NeverAnswersLargerThanAsked)
{
    // 43 bytes: a 4000 × 4000 screen around one 1 × 1 frame.
    const QByteArray gif("GIF89a\xa0\x0f\xa0\x0f\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 35);
    // The frame is a single pixel, so a limit applied to the frame alone would let the 4000 × 4000
    // screen through.
    const std::optional<QImage> loaded = PetCutout::load(write("screen.gif", gif), 640);
    ASSERT_TRUE(loaded);
    EXPECT_LE(std::max(loaded->width(), loaded->height()), 640) << loaded->width() << " x " << loaded->height();
}

TEST_F(PetCutoutLoad, ReadsAFileWhoseNameIsNotValidText)
{
    QImage photo = filled(30, 20, Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    // The byte E9 on its own is not valid UTF-8. The fixture's write() would read the name as
    // Latin-1 and make an ordinary é of it, so the file is written through std::filesystem
    // instead.
    const RemovedAtEnd file(std::filesystem::path(dir.path().toStdString()) / "caf\xe9.png");
    std::ofstream(file.path(), std::ios::binary) << buffer.data().toStdString();
    const std::optional<QImage> loaded = PetCutout::load(file.path(), 640);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(30, 20));
    // Not a regular file: a FIFO would block the import forever.
    const std::filesystem::path fifo = std::filesystem::path(dir.path().toStdString()) / "fifo.jpg";
    // If load opened the path before looking at its type, the test would hang here instead of
    // failing, as no writer ever connects.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PetCutout::load(fifo, 640), std::nullopt);
}

}   // namespace
