/*
 * Checks the one-time move from a former installation to the current one. LegacyData::migrate
 * takes over the folder "Ledgeling" as "Tessiv" and copies the former settings into the current
 * domain, then a flag in that domain keeps later starts from copying again. Each test builds its
 * own Home, a temporary folder with separate data and settings, so no real user data is touched.
 */
#include "Kit/LegacyData.h"

#include "Kit/Clock.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using Platform::Defaults;

namespace {

// The order of the members matters: they are initialised from top to bottom, and the paths,
// folders and defaults are built from dir. It is also destroyed last, after defaults.
struct Home {
    QTemporaryDir dir;
    fs::path support = fs::path(dir.path().toStdString()) / "data";
    QString config = dir.filePath("config");
    Platform::StandardFolders folders{support, fs::path(dir.path().toStdString()) / "cache", {}};
    Defaults defaults{QString(Defaults::standardDomain), config};

    Home() { fs::create_directories(support); }
    void migrate(const QString& identifier = QString(Defaults::standardDomain)) { LegacyData::migrate(folders, defaults, identifier); }
};

}   // namespace

TEST(LegacyDataTest, FirstStartWithoutAFormerInstallationOnlySetsTheFlag)
{
    Home home;
    home.migrate();
    EXPECT_TRUE(home.defaults.boolean(LegacyData::migratedKey));
    // The flag is the only key, so nothing else was written.
    EXPECT_EQ(home.defaults.persistentDomain(home.defaults.domain())->size(), 1);
    EXPECT_FALSE(fs::exists(home.support / "Tessiv"));
}

TEST(LegacyDataTest, TheFormerFolderBecomesTheLibrary)
{
    Home home;
    ManualClock clock;
    const fs::path former = home.support / "Ledgeling";
    // These values are placeholders; add() returns the pet as stored, and that one is compared
    // after the move.
    Pet kept{Uuid::random(), "Old friend", Date{5}, true, Species::cat, {}};
    {
        // The block ends the old store's life before migrate moves the folder beneath it.
        PetStore old(former / "pets", clock);
        kept = old.add(QImage(2, 2, QImage::Format_ARGB32_Premultiplied), "Old friend", true, Species::cat);
    }
    home.migrate();
    EXPECT_FALSE(fs::exists(former));
    const PetStore store(PetStore::defaultDirectory(home.folders), clock);
    EXPECT_EQ(store.pets(), std::vector<Pet>{kept});
}

TEST(LegacyDataTest, MovesOnlyAFolderAndOnlyToAFreePlace)
{
    Home home;
    // With both folders present nothing is moved or merged, so the former pets stay where they
    // are.
    fs::create_directories(home.support / "Ledgeling" / "pets");
    fs::create_directories(home.support / "Tessiv" / "hands");
    home.migrate();
    EXPECT_TRUE(fs::exists(home.support / "Ledgeling" / "pets"));
    EXPECT_FALSE(fs::exists(home.support / "Tessiv" / "pets"));

    // A fresh Home, because the first one already carries the flag.
    Home plain;
    std::ofstream(plain.support / "Ledgeling") << "not a folder";
    plain.migrate();
    EXPECT_FALSE(fs::exists(plain.support / "Tessiv"));
    EXPECT_TRUE(fs::is_regular_file(plain.support / "Ledgeling"));
}

TEST(LegacyDataTest, FormerSettingsReplaceCurrentOnesOnTheFirstStartOnly)
{
    Home home;
    Defaults former(QStringLiteral("com.halvane.ledgeling"), home.config);
    former.setString(Preferences::purrSoundKey, "marram");
    former.setData(Preferences::moodKey, QByteArray("{}"));
    home.defaults.setString(Preferences::purrSoundKey, "cobble");
    home.migrate();
    EXPECT_EQ(home.defaults.string(Preferences::purrSoundKey), QString("marram"));
    EXPECT_EQ(home.defaults.data(Preferences::moodKey), QByteArray("{}"));

    // Both domains now differ again. The flag is set, so the second run must leave "cobble" alone
    // and not fetch "quince".
    former.setString(Preferences::purrSoundKey, "quince");
    home.defaults.setString(Preferences::purrSoundKey, "cobble");
    home.migrate();
    EXPECT_EQ(home.defaults.string(Preferences::purrSoundKey), QString("cobble"));
    EXPECT_EQ(former.string(Preferences::purrSoundKey), QString("quince"));   // the former domain is left alone
}

TEST(LegacyDataTest, WithoutAnIdentifierTheFormerSettingsHaveThePlainName)
{
    Home home;
    // Each former domain gets a different key, which shows which of the two was read: only the
    // plain name's purrKey may arrive.
    Defaults(QStringLiteral("com.halvane.ledgeling"), home.config).setBoolean(Preferences::stillKey, true);
    Defaults(QStringLiteral("Ledgeling"), home.config).setBoolean(Preferences::purrKey, true);
    home.migrate(QString());
    EXPECT_TRUE(home.defaults.boolean(Preferences::purrKey));
    EXPECT_FALSE(home.defaults.boolean(Preferences::stillKey));
}
