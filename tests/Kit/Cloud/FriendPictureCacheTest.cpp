/*
 * Exercises the on-disk cache of friends' pet pictures in real temporary folders. A picture is
 * addressed by account, by a path of the form owner/pet.png and by a version, and a lookup
 * succeeds only with the version it was stored under. The fixture tests store small pictures, then
 * read them back, prune, unstore or remove them, and compare the file names left in a folder with
 * those that file() computes. Each of them starts with a new temporary folder, so they share no
 * state. The last test touches no files and looks only at where the standard cache is placed.
 */
#include "Kit/Cloud/FriendPictureCache.h"

#include "Platform/StandardFolders/StandardFolders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The ids are written in upper case so that the lower-casing of folder and file names shows in the
// tests.
const Uuid account = *Uuid::parse(std::string_view("0A0A0A0A-0000-4000-8000-00000000000A"));
const Uuid friendID = *Uuid::parse(std::string_view("F1F1F1F1-0000-4000-8000-0000000000F1"));
const Uuid pet = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-0000000000BB"));
const Uuid otherPet = *Uuid::parse(std::string_view("CCCCCCCC-0000-4000-8000-0000000000CC"));

// Builds the lower-case form of a path. The cache must treat the upper-case spelling of the same
// ids as equal.
QString pathOf(const Uuid& owner, const Uuid& id)
{
    return owner.lower() + u'/' + id.lower() + QStringLiteral(".png");
}

// One flat opaque colour; the tests here look at the size of a picture and at whether it is there,
// not at its pixels.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(10, 120, 200, 255));
    return image;
}

// Lists one folder level. With the error codes a missing folder gives an empty set instead of an
// exception, so an empty result alone doesn't tell whether the folder still exists.
std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.insert(it->path().filename().string());
    return found;
}

class FriendPictureCacheTest : public testing::Test {
protected:
    // Must stay before `cache`, whose initializer uses its path; being destroyed last, it also
    // removes the files after the cache object is gone.
    QTemporaryDir dir;
    FriendPictureCache cache{fs::path(dir.path().toStdString()) / "FriendPictures"};
    // The layout the tests count on: root, then the account, then the friend, both in lower case.
    fs::path friendFolder() const { return cache.root() / account.lowerString() / friendID.lowerString(); }
};

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ParseCase {
    const char* name;
    const char* path;
    bool parses;
};

class FriendPicturePathParse : public testing::TestWithParam<ParseCase> {};

TEST_P(FriendPicturePathParse, NeedsTwoUuidsAndThePngSuffix)
{
    EXPECT_EQ(FriendPictureCache::parse(QString::fromUtf8(GetParam().path)).has_value(), GetParam().parses);
}

// Letter case is ignored in ids and suffix, but there must be exactly two pieces. The doubled
// slash fails because it yields an empty piece between the two ids.
INSTANTIATE_TEST_SUITE_P(Cases, FriendPicturePathParse, testing::Values(
    ParseCase{"Lower", "f1f1f1f1-0000-4000-8000-0000000000f1/bbbbbbbb-0000-4000-8000-0000000000bb.png", true},
    ParseCase{"UpperWithCapitalSuffix", "F1F1F1F1-0000-4000-8000-0000000000F1/BBBBBBBB-0000-4000-8000-0000000000BB.PNG", true},
    ParseCase{"ThreePieces", "x/f1f1f1f1-0000-4000-8000-0000000000f1/bbbbbbbb-0000-4000-8000-0000000000bb.png", false},
    ParseCase{"DoubledSlash", "f1f1f1f1-0000-4000-8000-0000000000f1//bbbbbbbb-0000-4000-8000-0000000000bb.png", false},
    ParseCase{"EmptyOwner", "/bbbbbbbb-0000-4000-8000-0000000000bb.png", false},
    ParseCase{"OtherSuffix", "f1f1f1f1-0000-4000-8000-0000000000f1/bbbbbbbb-0000-4000-8000-0000000000bb.jpg", false},
    ParseCase{"NothingBeforeSuffix", "f1f1f1f1-0000-4000-8000-0000000000f1/.png", false},
    ParseCase{"DotsAsOwner", "../bbbbbbbb-0000-4000-8000-0000000000bb.png", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendPictureCacheTest, NamesFilesFromLowerCaseUuidsAndTheVersionHash)
{
    // The same picture with ids and suffix in upper case. It has to lead to the same file as
    // pathOf(), or one picture would be cached twice.
    const QString upperPath = friendID.upper() + u'/' + pet.upper() + QStringLiteral(".PNG");
    const std::optional<fs::path> file = cache.file(account, upperPath, QStringLiteral("2024-05-01T10:00:00Z"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, friendFolder() / "bbbbbbbb-0000-4000-8000-0000000000bb-9f081ede321d684f.png");
    EXPECT_EQ(cache.file(account, pathOf(friendID, pet), QStringLiteral("2024-05-01T10:00:00Z")), file);
    // One second's difference in the version changes the hash and with it the file name, so a
    // changed picture isn't answered with the old file.
    EXPECT_NE(cache.file(account, pathOf(friendID, pet), QStringLiteral("2024-05-01T10:00:01Z")), file);
    EXPECT_FALSE(cache.file(account, pathOf(friendID, pet), QString()));
}

TEST_F(FriendPictureCacheTest, StoresAndReadsBackAtTheThumbnailSize)
{
    const QString path = pathOf(friendID, pet);
    EXPECT_FALSE(cache.image(account, path, QStringLiteral("v1")));
    cache.store(picture(640, 320), account, path, QStringLiteral("v1"));
    const std::optional<QImage> read = cache.image(account, path, QStringLiteral("v1"));
    ASSERT_TRUE(read);
    // The longer side is brought to 320 and the ratio kept: 640 × 320 is halved to 320 × 160.
    EXPECT_EQ(read->size(), QSize(320, 160));
    EXPECT_FALSE(cache.image(account, path, QStringLiteral("v2")));

    // An empty version is never cached.
    cache.store(picture(4, 4), account, pathOf(friendID, otherPet), QString());
    // Still the one file from the first store; the picture without a version added none.
    EXPECT_EQ(names(friendFolder()).size(), 1u);
}

TEST_F(FriendPictureCacheTest, AStoredVersionReplacesOnlyThatPetsOlderOne)
{
    cache.store(picture(4, 4), account, pathOf(friendID, pet), QStringLiteral("v1"));
    cache.store(picture(4, 4), account, pathOf(friendID, otherPet), QStringLiteral("v1"));
    cache.store(picture(4, 4), account, pathOf(friendID, pet), QStringLiteral("v2"));
    // Three stores leave two files: v2 took the place of the same pet's v1, while the other pet's
    // v1 stayed.
    EXPECT_EQ(names(friendFolder()),
              (std::set{cache.file(account, pathOf(friendID, pet), "v2")->filename().string(),
                        cache.file(account, pathOf(friendID, otherPet), "v1")->filename().string()}));
}

TEST_F(FriendPictureCacheTest, IgnoresFilesThatFailTheCheck)
{
    const QString path = pathOf(friendID, pet);
    const fs::path file = *cache.file(account, path, QStringLiteral("v1"));
    // Nothing has been stored yet, so the test makes the folder itself to plant a file under the
    // expected name.
    fs::create_directories(file.parent_path());
    // A correct signature with no valid chunks behind it: the first eight bytes alone must not
    // make a file a picture.
    std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
    EXPECT_FALSE(cache.image(account, path, QStringLiteral("v1")));

    // A valid picture padded past 2 MiB with an ancillary chunk is refused on reading.
    cache.store(picture(4, 4), account, path, QStringLiteral("v1"));
    std::string bytes;
    {
        // The inner block closes the stream before the same file is written again.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Shows that the file is readable before the padding, so the refusal below comes from the
    // change.
    ASSERT_TRUE(cache.image(account, path, QStringLiteral("v1")));
    // The last 12 bytes are the IEND chunk: length, type and checksum of four bytes each, without
    // data. The padding lands just before it.
    bytes.insert(bytes.size() - 12, std::string(2 * 1024 * 1024, 'x'));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(cache.image(account, path, QStringLiteral("v1")));
}

TEST_F(FriendPictureCacheTest, KeepsOnlyFriendsAndTheirListedPets)
{
    const Uuid stranger = *Uuid::parse(std::string_view("DDDDDDDD-0000-4000-8000-0000000000DD"));
    cache.store(picture(4, 4), account, pathOf(friendID, pet), QStringLiteral("v1"));
    cache.store(picture(4, 4), account, pathOf(friendID, otherPet), QStringLiteral("v1"));
    cache.store(picture(4, 4), account, pathOf(stranger, pet), QStringLiteral("v1"));
    // Belongs to no friend, so pruning the account's folder has to take it away as well.
    std::ofstream(cache.root() / account.lowerString() / "stray.txt") << "x";

    // Given a set of friends, keep() prunes the account's folder; given paths and a friend, it
    // prunes that friend's pictures.
    cache.keep(std::set{friendID}, account);
    EXPECT_EQ(names(cache.root() / account.lowerString()), std::set{friendID.lowerString()});

    // A path of another owner keeps nothing of this friend's.
    cache.keep(std::vector{pathOf(friendID, otherPet), pathOf(stranger, pet)}, friendID, account);
    EXPECT_EQ(names(friendFolder()), std::set{cache.file(account, pathOf(friendID, otherPet), "v1")->filename().string()});
    // An empty list means that the friend shows no pets, not that there is nothing to do.
    cache.keep(std::vector<QString>{}, friendID, account);
    EXPECT_TRUE(names(friendFolder()).empty());
    cache.keep(std::set<Uuid>{}, account);
    EXPECT_TRUE(names(cache.root() / account.lowerString()).empty());
}

TEST_F(FriendPictureCacheTest, RemovesAnAccountsWholeFolder)
{
    const Uuid other = *Uuid::parse(std::string_view("EEEEEEEE-0000-4000-8000-0000000000EE"));
    // Removing an account that has no folder must do no harm.
    cache.remove(account);   // no folder yet
    cache.store(picture(4, 4), account, pathOf(friendID, pet), QStringLiteral("v1"));
    cache.store(picture(4, 4), other, pathOf(friendID, pet), QStringLiteral("v1"));
    cache.remove(account);
    EXPECT_EQ(names(cache.root()), std::set{other.lowerString()});
}

TEST_F(FriendPictureCacheTest, UnstoringLeavesFoldersThatStillHoldSomething)
{
    cache.store(picture(4, 4), account, pathOf(friendID, pet), QStringLiteral("v1"));
    cache.store(picture(4, 4), account, pathOf(friendID, otherPet), QStringLiteral("v1"));
    cache.unstore(account, pathOf(friendID, pet), QStringLiteral("v1"));
    EXPECT_EQ(names(friendFolder()), std::set{cache.file(account, pathOf(friendID, otherPet), "v1")->filename().string()});
    // With the last picture gone, the emptied friend and account folders go too.
    cache.unstore(account, pathOf(friendID, otherPet), QStringLiteral("v1"));
    EXPECT_FALSE(fs::exists(cache.root() / account.lowerString()));
}

TEST(FriendPictureCacheStandard, LivesInTheCachesFolderUnderTheBundleIdentifier)
{
    const Platform::StandardFolders folders("/data", "/home/u/.cache", {});
    EXPECT_EQ(FriendPictureCache::standard(folders, QStringLiteral("com.halvane.tessiv")).root(),
              fs::path("/home/u/.cache/com.halvane.tessiv/FriendPictures"));
    EXPECT_EQ(FriendPictureCache::standard(folders, QString()).root(), fs::path("/home/u/.cache/Tessiv/FriendPictures"));
    // An identifier that could step out of the folder falls back to the default name, as an empty
    // one does. Used as it is, "../x" would lead to /home/u/x.
    EXPECT_EQ(FriendPictureCache::standard(folders, QStringLiteral("../x")).root(), fs::path("/home/u/.cache/Tessiv/FriendPictures"));
}

}   // namespace
