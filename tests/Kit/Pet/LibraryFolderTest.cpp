/*
 * Checks the on-disk library, where each item is a folder named by its id that holds a JSON record
 * and a picture. Items are written through add and rename or laid out by hand with the fixture's
 * place, then read back with load and image, so both the written form and the tolerance for
 * damaged folders are covered. Loading skips whatever doesn't fit and leaves it on disk, while
 * failed writes throw. Each test works in its own temporary directory and shares no state with the
 * others.
 */
#include "Kit/Pet/LibraryFolder.h"

#include "Kit/Pet/LibraryError.h"
#include "Kit/Pet/Pet.h"
#include "Kit/Pet/PetStore.h"
#include "tests/Kit/Pet/LibraryFixture.h"
#include "tests/RemovedAtEnd.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace LibraryFixture;

namespace {

const Uuid ownerA = *Uuid::parse(std::string_view("AAAAAAAA-0000-4000-8000-000000000001"));

// The record is built as text instead of through the library's own writer, so that it can hold
// missing, repeated or wrongly typed keys. An empty extra also drops the comma, which keeps the
// JSON valid.
std::string record(const Uuid& id, const std::string& extra = R"("species": "dog", "owners": [])")
{
    return R"({"id": ")" + id.upperString() + R"(", "name": "Rex", "created": 10.5, "isCutout": false)" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

}   // namespace

TEST(PetRecordTest, WritesEveryKeySortedAndReadsBackEqual)
{
    QTemporaryDir dir;
    const LibraryFolder<Pet> files(root(dir), "pet.json");
    // The quotes in the name make the round trip depend on proper escaping.
    const Pet written{Uuid::random(), "Mochi \"the\" cat", Date{123.25}, true, Species::dog, {ownerA}};
    files.add(written, picture());
    const std::string text = slurp(files.recordPath(written.id));
    std::vector<std::size_t> at;
    for (const char* key : {"\"created\"", "\"id\"", "\"isCutout\"", "\"name\"", "\"owners\"", "\"species\""})
        at.push_back(text.find(key));
    // A missing key gives npos, the largest value. In the middle it breaks the ascending order,
    // but at the end it would still look sorted, hence the second check.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << text;
    EXPECT_NE(text.find(written.id.upperString()), std::string::npos);
    EXPECT_NE(text.find(ownerA.upperString()), std::string::npos);
    EXPECT_EQ(files.load(), std::vector<Pet>{written});
}

struct DecodeCase {
    const char* name;
    std::string extra;   // keys after the required ones
    bool listed;
    Species species;
    std::size_t owners;
};

class PetRecordDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PetRecordDecode, ListsOnlyRecordsThatDecode)
{
    const DecodeCase& c = GetParam();
    QTemporaryDir dir;
    const Uuid id = Uuid::random();
    // The folder name matches the record's id and a picture is present, so only the decoding of
    // the record decides whether the pet is listed.
    place(root(dir), id.upperString(), record(id, c.extra));
    const std::vector<Pet> pets = LibraryFolder<Pet>(root(dir), "pet.json").load();
    ASSERT_EQ(pets.size(), c.listed ? 1U : 0U);
    // For a record that is not listed, the species and owner count in the table are mere fillers.
    if (c.listed) {
        EXPECT_EQ(pets[0].species, c.species);
        EXPECT_EQ(pets[0].owners.size(), c.owners);
    }
}

// Species and owners may be absent or null, giving unknown and an empty set, and an extra key is
// ignored. A value that is present but wrong rejects the whole record instead of falling back to
// those defaults.
INSTANTIATE_TEST_SUITE_P(Cases, PetRecordDecode, testing::Values(
    DecodeCase{"Complete", R"("species": "dog", "owners": [")" + ownerA.upperString() + R"("])", true, Species::dog, 1},
    DecodeCase{"LowerCaseOwner", R"("owners": [")" + ownerA.lowerString() + R"("])", true, Species::unknown, 1},
    DecodeCase{"NoSpeciesNoOwners", "", true, Species::unknown, 0},
    DecodeCase{"NullSpeciesAndOwners", R"("species": null, "owners": null, "extra": 1)", true, Species::unknown, 0},
    DecodeCase{"Bird", R"("species": "bird")", false, Species::unknown, 0},
    DecodeCase{"SpeciesNotText", R"("species": 1)", false, Species::unknown, 0},
    DecodeCase{"OwnerNotAUuid", R"("owners": ["me"])", false, Species::unknown, 0},
    DecodeCase{"OwnersNotAList", R"("owners": "AAAAAAAA-0000-4000-8000-000000000001")", false, Species::unknown, 0},
    DecodeCase{"NameTwice", R"("name": 5)", false, Species::unknown, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryFolderTest, ListsOnlyCompleteFoldersNamedByTheirOwnId)
{
    QTemporaryDir dir;
    const fs::path library = root(dir) / "pets";
    const LibraryFolder<Pet> files(library, "pet.json");
    EXPECT_TRUE(files.load().empty());   // the folder does not exist yet

    const Uuid kept = Uuid::random();
    place(library, kept.upperString(), record(kept));
    place(library, "copy of " + kept.upperString(), record(kept));              // copied under another name
    // The braced and lower-case spellings carry the same id, but the folder name must be exactly
    // the upper-case form. Otherwise one pet could be listed several times.
    place(library, "{" + kept.upperString() + "}", record(kept));
    place(library, kept.lowerString(), record(kept));
    const Uuid other = Uuid::random();
    place(library, other.upperString(), record(Uuid::random()));                // record of another id
    const Uuid noImage = Uuid::random();
    // Only the picture is left out here, as when an item was half written.
    const fs::path incomplete = place(library, noImage.upperString(), record(noImage), false);
    const Uuid broken = Uuid::random();
    place(library, broken.upperString(), "{ not json");
    std::ofstream(library / ".DS_Store") << "x";                               // a stray file

    // One bad entry must not hide the good ones: load passes over the broken JSON without
    // throwing.
    const std::vector<Pet> pets = files.load();
    ASSERT_EQ(pets.size(), 1U);
    EXPECT_EQ(pets[0].id, kept);
    EXPECT_TRUE(fs::exists(incomplete / "pet.json"));   // skipped, not removed
    EXPECT_TRUE(fs::exists(library / ("copy of " + kept.upperString())));
    // An incomplete item can be removed by its id although load never lists it.
    files.remove(noImage);
    EXPECT_FALSE(fs::exists(incomplete));
}

TEST(LibraryFolderTest, ListsOldestFirstAndKeepsTheListingOrderForEqualDates)
{
    QTemporaryDir dir;
    const LibraryFolder<Pet> files(root(dir), "pet.json");
    std::vector<Pet> tied;
    for (int i = 0; i < 6; ++i) {
        tied.push_back(pet("tie", 50));
        files.add(tied.back(), picture());
    }
    const Pet newest = pet("newest", 90);
    const Pet oldest = pet("oldest", 10);
    // The newest and oldest are added last and in the wrong order, so neither the order of adding
    // nor its reverse would pass.
    files.add(newest, picture());
    files.add(oldest, picture());

    std::vector<Uuid> listing;
    // The order in which a directory is iterated is unspecified, so the expected order of the tied
    // pets is read from the directory itself, without the two whose dates differ.
    for (const fs::directory_entry& e : fs::directory_iterator(root(dir)))
        if (const std::optional<Uuid> id = Uuid::parse(e.path().filename().string()); id && *id != newest.id && *id != oldest.id)
            listing.push_back(*id);
    const std::vector<Pet> pets = files.load();
    ASSERT_EQ(pets.size(), 8U);
    EXPECT_EQ(pets.front(), oldest);
    EXPECT_EQ(pets.back(), newest);
    // The oldest pet takes index 0, which shifts the tied ones by one. They match the listing only
    // if sorting by date leaves equal dates in place.
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(pets[i + 1].id, listing[i]);
}

TEST(LibraryFolderTest, AFailedAddLeavesNoNewFolderAndKeepsAnOldOne)
{
    QTemporaryDir dir;
    const LibraryFolder<Pet> files(root(dir), "pet.json");
    const Pet unencodable = pet("blank", 1);
    // A null image can't be encoded as PNG, and the error must come without leaving a folder
    // behind.
    expectLibraryError([&] { files.add(unencodable, QImage()); }, LibraryError::encode);
    EXPECT_FALSE(fs::exists(files.folder(unencodable.id)));

    // A record name inside a missing sub-folder makes the record write fail after the picture.
    const LibraryFolder<Pet> failing(root(dir), "missing/pet.json");
    const Pet fresh = pet("fresh", 2);
    // Both library objects share the same directory and differ only in the record name, so this
    // failure comes from the record alone.
    EXPECT_THROW(failing.add(fresh, picture()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(failing.folder(fresh.id)));

    const Pet stored = pet("stored", 3);
    files.add(stored, picture());
    // The id already exists with a good record. The failed replacement must leave that one
    // readable, which the other object then confirms by loading it.
    EXPECT_THROW(failing.add(stored, picture(0xff00ff00)), fs::filesystem_error);
    EXPECT_EQ(files.load(), std::vector<Pet>{stored});
}

TEST(LibraryFolderTest, RenameTrimsAndKeepsTheOldNameForBlankText)
{
    QTemporaryDir dir;
    const LibraryFolder<Pet> files(root(dir), "pet.json");
    const Pet mochi = pet("Mochi", 1);
    files.add(mochi, picture());
    // Tabs and newlines count as blank too, so nothing is left after trimming and the stored name
    // stays.
    files.rename(mochi, "  \t\n ");
    EXPECT_EQ(files.load().at(0).name, "Mochi");
    files.rename(mochi, "  Biscuit\n");
    EXPECT_EQ(files.load().at(0).name, "Biscuit");

    const Pet missing = pet("ghost", 2);
    EXPECT_THROW(files.rename(missing, "x"), fs::filesystem_error);   // write does not create folders
    // The two calls report a missing item differently: rename lets the filesystem error through,
    // while remove throws the library's own notFound.
    expectLibraryError([&] { files.remove(missing.id); }, LibraryError::notFound);
}

TEST(LibraryFolderTest, PicturesReadBackAndUnencodablePicturesGiveNothing)
{
    QTemporaryDir dir;
    const LibraryFolder<Pet> files(root(dir), "pet.json");
    const Pet p = pet("p", 1);
    // The colour is fully opaque, so the premultiplied format leaves its channels unchanged and
    // the pixel can be compared exactly after the lossless PNG round trip.
    files.add(p, picture(0xff112233));
    const std::optional<QImage> image = files.image(p.id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(4, 3));
    EXPECT_EQ(image->pixel(1, 1), 0xff112233);
    EXPECT_FALSE(files.image(Uuid::random()));
    EXPECT_FALSE(LibraryFiles::pngData(QImage()));
    EXPECT_TRUE(LibraryFiles::pngData(picture())->startsWith("\x89PNG"));
}

TEST(LibraryFolderTest, DefaultDirectoryFollowsTheVariableUnlessItIsEmpty)
{
    const fs::path support = "/data/support";
    const auto folderWith = [&](const char* value) {
        // The variable is passed in as a map, so the test neither reads nor changes the
        // environment of the process. A null value leaves the variable out, which is distinct from
        // setting it to an empty string.
        Platform::StandardFolders::Environment env;
        if (value)
            env.emplace("TESSIV_PETS_DIR", value);
        return PetStore::defaultDirectory(Platform::StandardFolders(support, "/cache", env));
    };
    EXPECT_EQ(folderWith(nullptr), support / "Tessiv" / "pets");
    EXPECT_EQ(folderWith(""), support / "Tessiv" / "pets");
    EXPECT_EQ(folderWith("/elsewhere/pets"), fs::path("/elsewhere/pets"));
    // A relative value is resolved against the current directory, so the result is an absolute
    // path.
    EXPECT_EQ(folderWith("relative/pets"), fs::current_path() / "relative/pets");
    EXPECT_EQ(folderWith("/elsewhere/caf\xe9"), fs::path("/elsewhere/caf\xe9"));   // not valid UTF-8: kept byte for byte
}

TEST(LibraryFolderTest, AFolderWhoseNameIsNotValidTextKeepsItsPictures)
{
    QTemporaryDir dir;
    // The lone 0xe9 byte is not valid UTF-8. Turning this path into a QString and back would
    // change the name, so pictures have to be read and written without that detour. For the same
    // reason the fixture's place, which makes a QString of the picture's path, would not serve
    // here.
    const RemovedAtEnd folder(root(dir) / "caf\xe9");
    const LibraryFolder<Pet> files(folder.path(), "pet.json");
    const Pet p = pet("p", 1);
    files.add(p, picture(0xff112233));
    EXPECT_EQ(files.load(), std::vector<Pet>{p});
    const std::optional<QImage> image = files.image(p.id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(1, 1), 0xff112233);
}

TEST(LibraryFolderTest, AnItemFolderThatIsALinkIsNeitherListedNorWrittenThrough)
{
    QTemporaryDir dir;
    const fs::path outside = root(dir) / "outside";
    const Pet p = pet("outsider", 1);
    // The target is a complete item whose record matches the id, so being reached through a link
    // is the only reason left to skip it.
    const fs::path target = place(outside, "target", record(p.id));
    const std::string before = slurp(target / "pet.json");
    const LibraryFolder<Pet> files(root(dir) / "pets", "pet.json");
    // Nothing has been added yet, so the library directory must be made by hand before a link can
    // be placed in it.
    fs::create_directories(files.directory());
    fs::create_directory_symlink(target, files.folder(p.id));

    EXPECT_TRUE(files.load().empty());
    EXPECT_FALSE(files.image(p.id));
    EXPECT_THROW(files.rename(p, "renamed"), fs::filesystem_error);
    EXPECT_THROW(files.add(p, picture()), fs::filesystem_error);
    EXPECT_EQ(slurp(target / "pet.json"), before);
    files.remove(p.id);   // removes the link only
    EXPECT_TRUE(fs::exists(target / "pet.json"));
}
