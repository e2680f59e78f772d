#include "Platform/Vision/OpenCvVision.h"

#include "tests/Platform/Vision/SharedVision.h"
#include "tests/Renders.h"

#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/NanoDet.h"

#include <QFileInfo>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

using Platform::OpenCvVision;
using Platform::Vision;

QImage photo(const char* name)
{
    const std::optional<QImage> image = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / name, 2048);
    return image.value_or(QImage());
}

int labelAt(const QImage& mask, QPoint p)
{
    return mask.constScanLine(p.y())[p.x()];
}

double foregroundShare(const QImage& mask, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += mask.constScanLine(y)[x] != 0;
    return double(count) / (rect.width() * rect.height());
}

class RealPhotos : public SharedVision {};

// A cat photo with points on the animal and rectangles of plain background, in pixels.
struct AnimalPhoto {
    const char* name;
    Species species;
    std::vector<QPoint> onAnimal;
    std::vector<QRect> background;
};

TEST_F(RealPhotos, CatsAndDogsAreRecognisedAndCutOutAlike)
{
    const AnimalPhoto photos[] = {
        // A kitten sitting against a wall, her paws and tail on the floor.
        {"cat.jpg", Species::cat, {{130, 110}, {130, 170}, {150, 220}, {250, 40}, {60, 258}},
         {{0, 0, 40, 90}, {295, 90, 25, 150}, {250, 250, 70, 70}}},
        // A close-up of a face that fills the frame and runs out of it on three sides.
        {"chelsea.jpg", Species::cat, {{170, 115}, {318, 135}, {262, 240}, {250, 40}, {100, 200}, {30, 280}},
         {{415, 150, 36, 140}}},
        // A kitten lying on a floor, cut by the frame on the right and at the bottom.
        {"cat-lying.jpg", Species::cat, {{200, 105}, {222, 130}, {175, 55}, {120, 150}, {25, 188}, {140, 195}},
         {{0, 0, 130, 90}, {60, 207, 50, 18}}},
        // A dog's face filling the frame.
        {"dog-closeup.jpg", Species::dog, {{230, 200}, {235, 270}, {60, 250}, {440, 250}}, {}},
        // A dog lying side-on on grass, tail to the left. (GrabCut loses the front legs stretched
        // over the grass and the tail's tip; the body and head hold.)
        {"dog-side.jpg", Species::dog, {{195, 50}, {130, 75}, {60, 95}, {80, 95}}, {{0, 0, 100, 40}, {0, 140, 60, 36}}},
    };
    for (const AnimalPhoto& p : photos) {
        SCOPED_TRACE(p.name);
        const QImage picture = photo(p.name);
        ASSERT_FALSE(picture.isNull());
        const std::optional<PetCutout::Animal> animal = PetCutout::detectAnimal(picture, *vision);
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->species, p.species);

        const auto observations = vision->foregroundInstances(picture, animal->box);
        ASSERT_TRUE(observations);
        ASSERT_EQ(observations->size(), 1u);
        const QImage& mask = observations->front().instanceMask;
        ASSERT_EQ(mask.size(), picture.size());
        keepRender(mask, QStringLiteral("mask-%1").arg(QLatin1String(p.name)));
        for (const QPoint& point : p.onAnimal)
            EXPECT_NE(labelAt(mask, point), 0) << point.x() << "," << point.y();
        for (const QRect& rect : p.background)
            EXPECT_LT(foregroundShare(mask, rect), 0.1) << rect.x() << "," << rect.y();

        const PetCutout::Result result = PetCutout::make(picture, *vision);
        keepRender(result.image, QStringLiteral("cutout-%1").arg(QLatin1String(p.name)));
        EXPECT_TRUE(result.isCutout);
        EXPECT_EQ(result.species, p.species);
        EXPECT_EQ(PetCutout::opaqueBounds(result.image, 8), QRect(QPoint(0, 0), result.image.size()));
        // The same photo gives the same pet every time.
        EXPECT_EQ(PetCutout::make(picture, *vision).image, result.image);
    }
}

TEST_F(RealPhotos, PeopleObjectsAndPlacesAreNotACatOrDog)
{
    for (const char* name : {"astronaut.jpg", "footballer.jpg", "coffee.jpg", "fruits.jpg", "rocket.jpg", "home.jpg",
                             "building.jpg", "squirrel.jpg",
                             // Furry animals whose boxes score as pets, and as other animals too.
                             "proboscis-monkey.jpg", "red-squirrel.jpg"}) {
        SCOPED_TRACE(name);
        const QImage picture = photo(name);
        ASSERT_FALSE(picture.isNull());
        const auto objects = vision->recognizeAnimals(picture);
        ASSERT_TRUE(objects);
        EXPECT_TRUE(objects->empty());
        EXPECT_THROW((void)PetCutout::make(picture, *vision), PetCutout::Failure);
    }
}

// Photos with masks drawn for them (white on the animal): the cut-out keeps most of the animal and
// not much more. The bounds guard against a cut-out that grows over the scene or loses the animal;
// the photo-set benchmark measures the shares on many more photos.
TEST_F(RealPhotos, CutOutsStayOnTheAnimalOfADrawnMask)
{
    struct Case {
        const char* folder;   // of the photo; the masks are all in Photos
        const char* name;
        Species species;
    };
    // The close-up fills the frame, with a seat and cloths around it that a cut-out can keep; the
    // lying kitten is cut by the frame, in front of a pale wall much like her fur.
    for (const Case c : {Case{"Photos", "shepherd", Species::dog}, Case{"Photos", "cat-yarn", Species::cat},
                         Case{"Vision", "dog-closeup", Species::dog}, Case{"Vision", "cat-lying", Species::cat}}) {
        SCOPED_TRACE(c.name);
        const auto fixtures = std::filesystem::path(TESSIV_FIXTURES);
        const QImage picture = PetCutout::load(fixtures / c.folder / (std::string(c.name) + ".jpg"), 2048).value_or(QImage());
        const QImage truth =
            QImage(QString::fromStdString((fixtures / "Photos" / (std::string(c.name) + "-mask.png")).string()))
                .convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(truth.size(), picture.size());
        const auto animal = PetCutout::detectAnimal(picture, *vision);
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->species, c.species);
        const auto observations = vision->foregroundInstances(picture, animal->box);
        ASSERT_TRUE(observations && !observations->empty());
        const auto& o = observations->front();
        const auto chosen = PetCutout::instances(o.instanceMask, animal->box);
        ASSERT_TRUE(chosen && !chosen->empty());
        double kept = 0, outside = 0, onAnimal = 0, cut = 0;
        for (int y = 0; y < truth.height(); ++y)
            for (int x = 0; x < truth.width(); ++x) {
                const bool isAnimal = truth.constScanLine(y)[x] > 127;
                const bool isKept = chosen->count(labelAt(o.instanceMask, {x, y})) > 0;
                kept += isKept;
                outside += isKept && !isAnimal;
                onAnimal += isAnimal;
                cut += isAnimal && !isKept;
            }
        std::printf("%s: %.0f %% of the cut-out outside the animal, %.0f %% of the animal cut off\n", c.name,
                    100 * outside / kept, 100 * cut / onAnimal);
        EXPECT_LT(outside / kept, 0.5);
        EXPECT_LT(cut / onAnimal, 0.15);
        if (const auto lifted = o.maskedImage(*chosen))
            keepRender(*lifted, QStringLiteral("cutout-") + QString::fromLatin1(c.name));
    }
}

TEST(OpenCvVision, WithoutItsModelsRecognitionIsUnavailable)
{
    const OpenCvVision vision(QStringLiteral("/nonexistent"));
    const QImage cat = photo("cat.jpg");
    EXPECT_EQ(vision.recognizeAnimals(cat), std::nullopt);
    EXPECT_TRUE(vision.foregroundInstances(cat, std::nullopt));
    EXPECT_EQ(vision.foregroundInstances(QImage(), std::nullopt), std::nullopt);
}

TEST(OpenCvVision, FindsTheModelsOfTheBuildTreeByDefault)
{
    // This program is not installed, so the default is the build tree's copy.
    EXPECT_EQ(QFileInfo(OpenCvVision::defaultModelDirectory()), QFileInfo(QStringLiteral(TESSIV_MODELS)));
    EXPECT_TRUE(QFileInfo::exists(OpenCvVision::defaultModelDirectory() + QStringLiteral("/nanodet.json")));
}

TEST(OpenCvVision, OddPicturesGiveAMaskOfTheirOwnSizeOrNone)
{
    const OpenCvVision vision;
    const struct {
        QSize size;
        QImage::Format format;
        bool masked;
    } cases[] = {
        {{1, 1}, QImage::Format_RGB32, false},          {{7, 7}, QImage::Format_RGB32, false},
        {{8, 8}, QImage::Format_Mono, true},            {{9, 200}, QImage::Format_Grayscale16, true},
        {{2000, 40}, QImage::Format_RGB32, false},      {{40, 2000}, QImage::Format_ARGB32, false},
        {{5000, 1}, QImage::Format_RGB32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        QImage picture(c.size, c.format);
        picture.fill(Qt::white);
        EXPECT_TRUE(vision.recognizeAnimals(picture));
        const auto observations = vision.foregroundInstances(picture, QRectF(0.25, 0.25, 0.5, 0.5));
        ASSERT_EQ(observations.has_value(), c.masked);
        if (observations) {
            EXPECT_EQ(observations->front().instanceMask.size(), c.size);
        }
    }
}

// Two discs on a plain ground, larger than the working size, so the mask is scaled back up.
class TwoDiscs : public testing::Test {
protected:
    static constexpr QPoint bigCentre{400, 450};
    static constexpr int bigRadius = 200;
    static constexpr QPoint smallCentre{900, 300};
    static constexpr int smallRadius = 100;

    void SetUp() override
    {
        picture = QImage(1200, 900, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(40, 60, 200));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 50, 30));
        painter.drawEllipse(bigCentre, bigRadius, bigRadius);
        painter.setBrush(QColor(240, 200, 40));
        painter.drawEllipse(smallCentre, smallRadius, smallRadius);
    }
    QImage picture;
};

TEST_F(TwoDiscs, EachRegionIsOneInstanceLargestFirstWithAnExactEdge)
{
    const OpenCvVision vision;
    const auto observations = vision.foregroundInstances(picture, std::nullopt);
    ASSERT_TRUE(observations);
    const Vision::InstanceObservation& observation = observations->front();
    EXPECT_EQ(observation.allInstances, (std::set<int>{1, 2}));
    const QImage& mask = observation.instanceMask;
    ASSERT_EQ(mask.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(mask.size(), picture.size());
    for (int step = 0; step < 16; ++step) {
        const double angle = step * std::numbers::pi / 8;
        const auto at = [&](QPoint centre, double radius) {
            return labelAt(mask, centre + QPoint(int(std::lround(radius * std::cos(angle))), int(std::lround(radius * std::sin(angle)))));
        };
        EXPECT_EQ(at(bigCentre, bigRadius - 3), 1) << step;
        EXPECT_EQ(at(bigCentre, bigRadius + 3), 0) << step;
        EXPECT_EQ(at(smallCentre, smallRadius - 3), 2) << step;
        EXPECT_EQ(at(smallCentre, smallRadius + 3), 0) << step;
    }
}

TEST_F(TwoDiscs, MaskedImageIsTheChosenInstancesCroppedToTheirExtent)
{
    const OpenCvVision vision;
    const auto observations = vision.foregroundInstances(picture, std::nullopt);
    ASSERT_TRUE(observations);
    const Vision::InstanceObservation& observation = observations->front();

    const std::optional<QImage> small = observation.maskedImage({2});
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->width(), 2 * smallRadius, 4);
    EXPECT_NEAR(small->height(), 2 * smallRadius, 4);
    EXPECT_EQ(small->pixelColor(small->width() / 2, small->height() / 2), QColor(240, 200, 40));
    EXPECT_EQ(small->pixelColor(2, 2).alpha(), 0);   // outside the disc, inside its box

    const std::optional<QImage> both = observation.maskedImage({1, 2});
    ASSERT_TRUE(both);
    EXPECT_NEAR(both->width(), smallCentre.x() + smallRadius - (bigCentre.x() - bigRadius), 6);
    EXPECT_EQ(observation.maskedImage({}), std::nullopt);
    EXPECT_EQ(observation.maskedImage({7}), std::nullopt);
}

// The detector's input as recognition makes it: the photo fitted into the input side, BGR.
cv::Mat detectorInput(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), std::size_t(rgb.bytesPerLine()));
    const double scale = double(Platform::NanoDet::inputSide) / std::max(rgb.width(), rgb.height());
    cv::Mat fitted, bgr;
    cv::resize(wrapped, fitted, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(fitted, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

std::vector<std::array<float, Platform::NanoDet::classCount>> scoresOf(const std::vector<Platform::NanoDet::Detection>& found)
{
    std::vector<std::array<float, Platform::NanoDet::classCount>> scores;
    for (const Platform::NanoDet::Detection& d : found)
        scores.push_back(d.scores);
    return scores;
}

// A plain cat is judged on the first look alone; a picture with no plain pet on both.
TEST(NanoDet, OnlyAPlainPetSparesTheMirroredLook)
{
    const Platform::NanoDet detector{std::filesystem::path(TESSIV_MODELS)};
    constexpr float never = 2;
    const cv::Mat cat = detectorInput(photo("cat.jpg"));
    const auto firstLook = detector.detect(cat, 0.1f);
    ASSERT_FALSE(firstLook.empty());
    ASSERT_EQ(firstLook.front().bestClass, Platform::NanoDet::catClass);
    EXPECT_GE(firstLook.front().score(), 0.6f);
    EXPECT_EQ(scoresOf(detector.detectBothWays(cat, 0.1f, 0.6f)), scoresOf(firstLook));
    EXPECT_NE(scoresOf(detector.detectBothWays(cat, 0.1f, never)), scoresOf(firstLook));   // the mirror counts otherwise

    const cv::Mat fruits = detectorInput(photo("fruits.jpg"));
    EXPECT_EQ(scoresOf(detector.detectBothWays(fruits, 0.1f, 0.6f)), scoresOf(detector.detectBothWays(fruits, 0.1f, never)));
}

}   // namespace
