/*
 * Builds demo worlds and the window pictures made from them, and checks what they contain and what
 * they leave on disk. Two tests give a DemoWorld a scripted vision, then compare its pet store
 * with the JSON seeded into its defaults. The last points the temporary and config folders at
 * throwaway directories, runs renderSettings into an emptied folder, and checks file names, corner
 * colours, sizes and leftovers.
 */
#include "App/Demo/WindowStills.h"

#include "App/Look/Theme.h"
#include "App/Pet/PetModel.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Pet/PetStore.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/Kit/Pet/ScriptedVision.h"
#include "tests/Renders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace DemoRenderer;

QImage square(QRgb colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The server pets the world seeded, as pet sync reads them.
nlohmann::json seeded(const DemoWorld& world)
{
    // The key is the prefix plus the owner in upper case. Without an entry the result is a null
    // JSON value of size 0, so the size assertions fail before a test indexes into it.
    const std::optional<QByteArray> data = world.defaults().data(QString::fromLatin1(PetSync::petsKeyPrefix) + world.owner().upper());
    return data ? nlohmann::json::parse(data->toStdString()) : nlohmann::json();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so a deleted settings file fails the comparison
    // at the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}   // namespace

TEST(DemoWorldTest, WithoutPetsTheLibraryIsEmptyAndOnlyTheBuiltInPetIsSeeded)
{
    const ScriptedVision vision;
    const DemoWorld world(std::nullopt, std::nullopt, vision);
    EXPECT_TRUE(world.model().store().pets().empty());
    const nlohmann::json pets = seeded(world);
    ASSERT_EQ(pets.size(), 1u);
    EXPECT_EQ(pets[0]["kind"], "default");
    EXPECT_EQ(pets[0]["name"], "Dedur");
    EXPECT_EQ(pets[0]["species"], "cat");
    EXPECT_EQ(pets[0]["is_cutout"], true);
    EXPECT_EQ(pets[0]["xp"], 640);
}

TEST(DemoWorldTest, TheOwnPetJoinsBeforeTheDogWithTheSpeciesFoundInItsPicture)
{
    ScriptedVision vision;
    vision.animals = std::vector<Platform::Vision::RecognizedObject>{{QRectF(0.1, 0.1, 0.8, 0.8), {{QStringLiteral("Dog"), 0.9}}}};
    // The species goes in as unknown, so the dog expected below has to come from the scripted
    // vision's label.
    const OwnPet mine{Pet{Uuid::random(), QStringLiteral("Pip"), Date{}, true, Species::unknown, {}}, square(qRgb(200, 120, 60))};
    const PetSprite dog{square(qRgb(90, 60, 40)), false, QStringLiteral("Dog"), Species::dog, {0}};
    // Declared outside the block so that the path outlives the world, whose end is what removes
    // the folder.
    std::filesystem::path folder;
    {
        const DemoWorld world(dog, mine, vision);
        folder = world.folder();
        const std::vector<Pet>& pets = world.model().store().pets();
        ASSERT_EQ(pets.size(), 2u);
        EXPECT_EQ(pets[0].name, QStringLiteral("Pip"));
        EXPECT_EQ(pets[0].species, Species::dog);
        EXPECT_EQ(pets[1].name, QStringLiteral("Dog"));
        EXPECT_FALSE(pets[1].isCutout);

        const nlohmann::json seededPets = seeded(world);
        // The built-in pet comes first here but isn't in the store, so seeded entry 1 is store pet
        // 0 and entry 2 is store pet 1.
        ASSERT_EQ(seededPets.size(), 3u);
        EXPECT_EQ(seededPets[1]["id"], pets[0].id.upperString());
        EXPECT_EQ(seededPets[1]["kind"], "photo");
        EXPECT_EQ(seededPets[1]["species"], "dog");
        EXPECT_EQ(seededPets[2]["is_cutout"], false);
        std::vector<int> xp;
        for (const nlohmann::json& pet : seededPets)
            xp.push_back(pet["xp"].get<int>());
        // In seeded order: 640 for the built-in pet, 150 for the own pet, 1050 for the dog.
        EXPECT_EQ(xp, (std::vector<int>{640, 150, 1050}));
        EXPECT_TRUE(std::filesystem::exists(folder / "pets"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The whole set at a short settling time: two pictures per view, the world gone afterwards and
// the user's own settings file untouched.
TEST(WindowStillsTest, EachViewGivesALightAndADarkPictureAndNothingIsLeftBehind)
{
    QTemporaryDir temporary, config;
    const QString userFile = config.filePath(QStringLiteral("com.halvane.tessiv.json"));
    {
        // The block closes the file, which writes out its buffer, before the render runs.
        QFile file(userFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"settingsTab": "account", "friendsBoard": "top_pet_level"})");
    }
    // Both variables hold for the whole process, so they must be set before the render and unset
    // again for later tests.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString out = QStringLiteral(TESSIV_RENDERS "/window-stills");
    // Pictures from an earlier run would otherwise satisfy the list of names without being drawn
    // again.
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));

    const ScriptedVision vision;
    renderSettings(std::nullopt, std::nullopt, out, vision, std::chrono::milliseconds(150));
    qunsetenv("TMPDIR");

    QStringList expected;
    for (const char* stem : {"settings-pet", "settings-petting", "settings-friends", "settings-account", "friends-full",
                             "menu-panel", "guide-ready", "guide-covering", "guide-petted", "guide-no-sensor", "guide-pointer"})
        expected << QString::fromLatin1(stem) + QStringLiteral(".png") << QString::fromLatin1(stem) + QStringLiteral("-dark.png");
    // The folder is listed by name, so the expected names need the same order:
    // "settings-pet-dark.png" goes before "settings-pet.png" because '-' sorts before '.'.
    expected.sort();
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), expected);

    const QImage light(QDir(out).filePath(QStringLiteral("settings-pet.png")));
    const QImage dark(QDir(out).filePath(QStringLiteral("settings-pet-dark.png")));
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(dark.size(), light.size());
    EXPECT_EQ(QColor(dark.pixel(4, 4)), Theme::resolve(Theme::paper, Theme::Appearance::dark));
    EXPECT_EQ(QColor(light.pixel(4, 4)), Theme::resolve(Theme::paper, Theme::Appearance::light));
    // The full friends picture has the scale of the settings window but 1100 units of height
    // against 690. Multiplying first keeps the integer division exact: a light picture 1380 pixels
    // high asks for 1380 × 1100 / 690 = 2200.
    EXPECT_EQ(QImage(QDir(out).filePath(QStringLiteral("friends-full.png"))).height(), 1100 * light.height() / 690);

    // Hidden entries are listed too, so a leftover dot file also fails the test.
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("com.halvane.tessiv.json")});
    // Compared byte by byte, so even a rewrite with the same values but other spacing would show.
    EXPECT_EQ(fileBytes(userFile), QByteArray(R"({"settingsTab": "account", "friendsBoard": "top_pet_level"})"));
    qunsetenv("XDG_CONFIG_HOME");
}
