/*
 * Runs PetStore on a real folder in a temporary directory, with a clock that moves only by hand.
 * Two settings filter what the store shows: the signed-in owner and the set of ids the cloud list
 * knows. pets() gives the filtered list, allPets() everything loaded. Changes are checked through
 * these lists, through the petsChanged signal and in places on disk. The usual starting point is
 * four pets whose owners are nobody, one account, another account and both.
 */
#include "Kit/Pet/PetStore.h"

#include "Kit/Clock.h"
#include "Kit/Pet/LibraryError.h"
#include "tests/Kit/Pet/LibraryFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace LibraryFixture;

namespace {

const Uuid A = *Uuid::parse(std::string_view("AAAAAAAA-0000-4000-8000-000000000001"));
const Uuid B = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-000000000002"));

// Four pets on disk: nobody's, A's, B's and shared by both, oldest first in that order.
struct Library {
    // Must stay ahead of files, which is built from this directory: members are initialised in the
    // order they are declared.
    QTemporaryDir dir;
    ManualClock clock{Date{1000}};
    LibraryFolder<Pet> files{root(dir), "pet.json"};
    Pet nobodys = pet("nobody's", 1);
    Pet as = pet("A's", 2, {A});
    Pet bs = pet("B's", 3, {B});
    Pet shared = pet("shared", 4, {A, B});

    Library()
    {
        for (const Pet* p : {&nobodys, &as, &bs, &shared})
            files.add(*p, picture());
    }
};

std::vector<std::string> names(const std::vector<Pet>& pets)
{
    std::vector<std::string> out;
    for (const Pet& p : pets)
        out.push_back(p.name.toStdString());
    return out;
}

}   // namespace

struct VisibilityCase {
    const char* name;
    std::optional<Uuid> owner;
    // std::nullopt means that no cloud list is known, so it hides nothing. An empty vector is a
    // list that knows no pets.
    std::optional<std::vector<int>> synced;   // indexes into the four pets
    std::vector<std::string> visible;
};

class PetStoreVisibility : public testing::TestWithParam<VisibilityCase> {};

TEST_P(PetStoreVisibility, ShowsThePetsOfTheOwnerThatTheCloudListKnows)
{
    const VisibilityCase& c = GetParam();
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    store.setOwner(c.owner);
    if (c.synced) {
        const std::vector<Uuid> all{lib.nobodys.id, lib.as.id, lib.bs.id, lib.shared.id};
        std::set<Uuid> ids;
        for (const int i : *c.synced)
            ids.insert(all[static_cast<std::size_t>(i)]);
        store.setSynced(ids);
    }
    EXPECT_EQ(names(store.pets()), c.visible);
    // The filters only hide pets; all four stay loaded.
    EXPECT_EQ(store.allPets().size(), 4U);
}

// A pet with owners shows when the signed-in account is among them and, if there is a cloud list,
// the list has its id. A pet without owners passes both filters. In CloudListKnowsSome index 2 is
// B's pet: being on the list does not make it visible to A.
INSTANTIATE_TEST_SUITE_P(Cases, PetStoreVisibility, testing::Values(
    VisibilityCase{"NobodySignedIn", std::nullopt, std::nullopt, {"nobody's", "A's", "B's", "shared"}},
    VisibilityCase{"SignedInAsA", A, std::nullopt, {"nobody's", "A's", "shared"}},
    VisibilityCase{"SignedInAsB", B, std::nullopt, {"nobody's", "B's", "shared"}},
    VisibilityCase{"EmptyCloudList", A, std::vector<int>{}, {"nobody's"}},
    VisibilityCase{"CloudListKnowsSome", A, std::vector<int>{0, 2, 3}, {"nobody's", "shared"}},
    VisibilityCase{"OwnerlessPetNotInCloudList", A, std::vector<int>{1}, {"nobody's", "A's"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetStoreTest, DeletingASharedPetRemovesOnlyTheSignedInShare)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    store.setOwner(A);
    store.remove(lib.shared.id);
    EXPECT_EQ(names(store.pets()), (std::vector<std::string>{"nobody's", "A's"}));
    // B still has a share, so the files must outlive A's deletion.
    ASSERT_TRUE(fs::exists(store.folder(lib.shared.id)));
    // begin() and end() come from two calls, which is valid only as long as allPets() hands out
    // the same stored list and not a copy.
    const auto onDisk = std::find_if(store.allPets().begin(), store.allPets().end(), [&](const Pet& p) { return p.id == lib.shared.id; });
    ASSERT_NE(onDisk, store.allPets().end());
    EXPECT_EQ(onDisk->owners, std::set<Uuid>{B});

    // B is now the last owner, so this deletion takes the folder as well.
    store.setOwner(B);
    store.remove(lib.shared.id);
    EXPECT_FALSE(fs::exists(store.folder(lib.shared.id)));
    store.remove(lib.nobodys.id);   // nobody's pet goes for whoever deletes it
    EXPECT_FALSE(fs::exists(store.folder(lib.nobodys.id)));
}

TEST(PetStoreTest, AHiddenPetOfAnotherAccountIsNeitherDeletedNorRenamed)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    store.setOwner(A);
    // Another account's pet is refused with the same error as an id that does not exist.
    expectLibraryError([&] { store.remove(lib.bs.id); }, LibraryError::notFound);
    expectLibraryError([&] { store.rename(lib.bs.id, "mine now"); }, LibraryError::notFound);
    // Reads the folder anew instead of asking the store. B's pet is the third oldest, hence index
    // 2.
    EXPECT_EQ(lib.files.load().at(2), lib.bs);

    // Hidden only by the cloud list: a pet of A's own still goes, a shared one stays.
    store.setSynced(std::set<Uuid>{});
    expectLibraryError([&] { store.remove(lib.shared.id); }, LibraryError::notFound);
    store.remove(lib.as.id);
    EXPECT_FALSE(fs::exists(store.folder(lib.as.id)));
    expectLibraryError([&] { store.remove(Uuid::random()); }, LibraryError::notFound);

    store.setOwner(std::nullopt);
    expectLibraryError([&] { store.remove(Uuid::random()); }, LibraryError::notFound);
}

TEST(PetStoreTest, SettingAnEqualOwnerOrSyncedSetDoesNotReload)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    QSignalSpy spy(&store, &PetStore::petsChanged);
    store.setOwner(A);
    store.setOwner(A);
    store.setSynced(std::set<Uuid>{lib.as.id, lib.bs.id});
    store.setSynced(std::set<Uuid>{lib.bs.id, lib.as.id});
    // The first setOwner and the first setSynced signal once each. The repeats are equal to what
    // is set, since a std::set ignores the order of insertion.
    EXPECT_EQ(spy.count(), 2);
    store.setSynced(std::nullopt);
    store.reload();   // a reload counts even when nothing changed
    EXPECT_EQ(spy.count(), 4);
}

TEST(PetStoreTest, AddStoresForTheSignedInOwnerAndShowsThePetAtOnce)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    const Pet anonymous = store.add(picture(), " Tabby ", false, Species::dog);
    EXPECT_EQ(anonymous.name, " Tabby ");
    EXPECT_TRUE(anonymous.owners.empty());
    EXPECT_EQ(anonymous.created, Date{1000});

    store.setOwner(B);
    store.setSynced(std::set<Uuid>{});
    lib.clock.advance(1);   // pets of the same moment list in the folder's order, which varies
    const Pet added = store.add(picture(), "Rex", true, Species::dog);
    EXPECT_EQ(added.owners, std::set<Uuid>{B});
    // The empty cloud list would hide any pet with an owner, so add must enter the new id in the
    // synced set itself, or Rex would be missing from the list below.
    EXPECT_TRUE(store.synced()->contains(added.id));
    EXPECT_EQ(names(store.pets()), (std::vector<std::string>{"nobody's", " Tabby ", "Rex"}));
    EXPECT_EQ(store.pet(added.id), added);

    QSignalSpy spy(&store, &PetStore::petsChanged);
    // A failed add must leave no trace: no signal, no pet in the list and no id in the synced set.
    EXPECT_THROW(store.add(QImage(), "blank", true, Species::cat), LibraryError);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.allPets().size(), 6U);
    EXPECT_EQ(store.synced()->size(), 1U);
}

TEST(PetStoreTest, ANameTooLongToReadBackIsRefusedAndThePetStays)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    QSignalSpy spy(&store, &PetStore::petsChanged);
    try {
        // 17 << 20 is 17,825,792 characters, each one byte in UTF-8. The refusal has to come
        // before the old file is replaced, or the pet could no longer be loaded.
        store.rename(lib.nobodys.id, QString(17 << 20, u'x'));
        ADD_FAILURE() << "a 17 MB name was stored";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_too_large);
    }
    EXPECT_EQ(store.pet(lib.nobodys.id), lib.nobodys);
    EXPECT_EQ(store.allPets().size(), 4U);
    EXPECT_EQ(spy.count(), 0);
}

TEST(PetStoreTest, ClaimWritesOnlyPetsThatLackTheOwner)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    store.setOwner(A);
    QSignalSpy spy(&store, &PetStore::petsChanged);
    // Both pets already have A as an owner, so there is nothing to write and no signal.
    store.claim(std::vector<Uuid>{lib.as.id, lib.shared.id}, A);
    EXPECT_EQ(spy.count(), 0);

    // Two pets change but the signal comes once. Claiming adds A beside an existing owner, so B
    // keeps its share.
    store.claim(std::set<Uuid>{lib.bs.id, lib.nobodys.id}, A);   // B's pet is hidden, and claimed all the same
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(names(store.pets()), (std::vector<std::string>{"nobody's", "A's", "B's", "shared"}));
    EXPECT_EQ(store.pet(lib.bs.id)->owners, (std::set<Uuid>{A, B}));
    EXPECT_EQ(store.pet(lib.nobodys.id)->owners, std::set<Uuid>{A});
}

TEST(PetStoreTest, RestoreStoresPetsAsGivenAndReloadsEvenForNone)
{
    QTemporaryDir dir;
    ManualClock clock;
    PetStore store(root(dir) / "pets", clock);
    QSignalSpy spy(&store, &PetStore::petsChanged);
    store.restore({});
    EXPECT_EQ(spy.count(), 1);

    const Pet fromCloud{Uuid::random(), "Cloud cat", Date{42}, true, Species::cat, {A, B}};
    store.restore({{fromCloud, picture()}});
    // Neither the clock nor the signed-in owner plays a part in restoring: the id, the date 42 and
    // both owners come back as given, although nobody is signed in.
    EXPECT_EQ(store.allPets(), std::vector<Pet>{fromCloud});
    EXPECT_FALSE(store.pet(std::nullopt));
}

TEST(PetStoreTest, PicturesAreDecodedOncePerReload)
{
    Library lib;
    PetStore store(lib.files.directory(), lib.clock);
    ASSERT_TRUE(store.image(lib.as.id));
    // Removes the file behind the store's back, so a picture found on the next line can only come
    // from memory.
    fs::remove(store.imageURL(lib.as.id));
    EXPECT_TRUE(store.image(lib.as.id));   // from the cache
    // Reloading drops the cached pictures, and with the file gone there is nothing left to decode.
    store.reload();
    EXPECT_FALSE(store.image(lib.as.id));
    picture().save(QString::fromStdString(store.imageURL(lib.as.id).string()), "png");
    EXPECT_TRUE(store.image(lib.as.id));   // a missing picture is looked for again
}

TEST(PetStoreTest, DefaultNames)
{
    EXPECT_EQ(PetStore::defaultName(Species::cat), "Cat");
    EXPECT_EQ(PetStore::defaultName(Species::dog), "Dog");
    // An unknown species gets a name of its own instead of an empty one.
    EXPECT_EQ(PetStore::defaultName(Species::unknown), "Pet");
}
