/*
 * Exercises PetSync against a scripted backend, with a real pet library and settings file in a
 * temporary directory. Local changes enter through added, renamed and deleted, wait in a queue
 * stored per account, and are sent once the server's list has been fetched. That list in turn
 * restores missing pets and marks which ones the cloud holds. Answers, failures and holds must be
 * lined up before the step that makes the call, and settle() has to run before the effects of a
 * notification are checked.
 */
#include "Kit/Cloud/PetSync.h"

#include "Kit/Clock.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Pet/PetStore.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/Kit/Cloud/PngChunks.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Op = ScriptedBackend::Op;
using Change = PetSync::Change;
using Case = CloudError::Case;
namespace fs = std::filesystem;

namespace {

// Both ids contain letters, so upper and lower case would spell different settings keys.
const Uuid A = *Uuid::parse(std::string_view("AAAAAAAA-0000-4000-8000-0000000000AA"));
const Uuid B = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-0000000000BB"));

QImage picture(int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(30, 160, 90, 255));
    return image;
}

QByteArray pngOf(int width = 8, int height = 8)
{
    return PngChunks::file(PngChunks::plain(width, height));
}

// Without an image path the record stands for a pet whose picture the server does not have; the
// restore passes over it without a download.
ServerPet photo(const Uuid& id, const QString& name, std::optional<QString> imagePath = std::nullopt)
{
    return ServerPet{id, ServerPet::Kind::photo, name, Species::cat, true, std::move(imagePath), 0, std::nullopt};
}

ServerPet defaultRecord(const Uuid& id, std::int64_t xp)
{
    return ServerPet{id, ServerPet::Kind::defaultPet, QStringLiteral("Pet"), Species::unknown, false, std::nullopt, xp, std::nullopt};
}

// The sync is built from the members above it, so it must stay declared after them; it is then
// also destroyed before them.
struct PetSyncTest : testing::Test {
    QTemporaryDir dir;
    ManualClock clock{Date{5000}};
    ScriptedBackend backend;
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    PetStore store{fs::path(dir.path().toStdString()) / "pets", clock};
    PetSync sync{backend, store, defaults, clock};
    int petsChangedCalls = 0;

    PetSyncTest()
    {
        sync.onPetsChanged = [this] { ++petsChangedCalls; };
    }

    // Signs in and runs the first refresh to its end, with the list the server answers.
    void startWith(const Uuid& owner, std::vector<ServerPet> serverPets = {})
    {
        store.setOwner(owner);
        // The answer is queued before start(), which asks for the list as its first step.
        backend.answer<Op::pets>(std::move(serverPets));
        Started<> started(sync.start(owner));
        ASSERT_TRUE(started.waitDone());
    }
    // Lets the tasks that notifications start run.
    static void settle()
    {
        // One handled event may post another, so a single round would not be enough for a task
        // that takes several steps.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    Uuid addPet(const QString& name)
    {
        // The pet goes into the library before the sync hears of it, since a create for a pet the
        // library does not have is dropped without sending.
        const Uuid id = store.add(picture(), name, true, Species::dog).id;
        sync.added(id);
        return id;
    }
    [[nodiscard]] QVariant storedQueue(const Uuid& owner) const
    {
        // An account without a stored queue gives an empty QVariant. The key holds the account id
        // in upper case.
        return defaults.object(QStringLiteral("cloud.pending.") + owner.upper()).value_or(QVariant());
    }
    // Call it before start(), which is when the sync reads the queue of the account.
    void storeQueue(const Uuid& owner, const QVariantMap& queue)
    {
        defaults.setObject(QStringLiteral("cloud.pending.") + owner.upper(), queue);
    }
};

// ---- The queue ----

struct QueueCase {
    const char* name;
    std::vector<std::string> before;   // notifications first made
    std::string notification;
    Change after;
    friend void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }
};

class PetSyncQueue : public PetSyncTest, public testing::WithParamInterface<QueueCase> {};

TEST_P(PetSyncQueue, KeepsOneChangePerPet)
{
    // Because the list never arrives, start() is not waited for in this test.
    backend.hold(Op::pets);   // stays signed in, before any fetch, so nothing is sent
    store.setOwner(A);
    Started<> started(sync.start(A));
    // The id is not in the library. Queueing does not look there; only sending does.
    const Uuid id = Uuid::random();
    const std::map<std::string, std::function<void()>> notify{
        {"added", [&] { sync.added(id); }}, {"renamed", [&] { sync.renamed(id); }}, {"deleted", [&] { sync.deleted(id); }}};
    for (const std::string& n : GetParam().before)
        notify.at(n)();
    notify.at(GetParam().notification)();
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{id, GetParam().after}}));
    // The revision goes up with each notification, even when the queued change stays the same: one
    // before and one now make 2.
    EXPECT_EQ(sync.revision(id), std::int64_t(GetParam().before.size() + 1));
    // The queue is written out at once, so a change survives a quit before it is sent.
    EXPECT_EQ(storedQueue(A).toMap(), (QVariantMap{{id.upper(), QString::fromLatin1(RawText::rawValue(GetParam().after))}}));
}

// A rename leaves a queued create in place, since the server has no row to update yet and the
// create will carry the new name. In the other cases the newest notification replaces what was
// queued.
INSTANTIATE_TEST_SUITE_P(Cases, PetSyncQueue, testing::Values(
    QueueCase{"Added", {}, "added", Change::create},
    QueueCase{"RenamedWhileCreateQueued", {"added"}, "renamed", Change::create},
    QueueCase{"RenamedWithNothingQueued", {}, "renamed", Change::update},
    QueueCase{"RenamedWhileDeleteQueued", {"deleted"}, "renamed", Change::update},
    QueueCase{"RenamedTwice", {"renamed"}, "renamed", Change::update},
    QueueCase{"DeletedWhileCreateQueued", {"added"}, "deleted", Change::remove},
    QueueCase{"AddedAfterDelete", {"deleted"}, "added", Change::create}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetSyncTest, IgnoresLocalChangesWhileStopped)
{
    const Uuid id = Uuid::random();
    sync.added(id);
    sync.renamed(id);
    sync.deleted(id);
    settle();
    EXPECT_TRUE(sync.pending().empty());
    // While stopped there is no account to file a change under, so it is not counted, stored or
    // sent.
    EXPECT_EQ(sync.revision(id), 0);
    EXPECT_TRUE(defaults.persistentDomain(QStringLiteral("test")).value_or(QVariantMap()).isEmpty());
    EXPECT_TRUE(backend.calls().empty());
}

// ---- What is stored per account ----

TEST_F(PetSyncTest, KeepsEachAccountsQueueAndListApart)
{
    // The server is never answered here, so the state is the stored one throughout.
    const Uuid a1 = Uuid::random(), b1 = Uuid::random();
    storeQueue(A, {{a1.upper(), QStringLiteral("update")}});
    // The key is in lower case here on purpose: loading accepts either case, while writing uses
    // upper case.
    storeQueue(B, {{b1.lower(), QStringLiteral("delete")}});
    defaults.setData(QStringLiteral("cloud.pets.") + A.upper(),
                     QByteArray::fromStdString(nlohmann::json::array({photo(a1, "Tom").toJson()}).dump()));
    // Four starts follow, and with a hold ready for each of them no list can arrive.
    for (int i = 0; i < 4; ++i)
        backend.hold(Op::pets);

    Started<> first(sync.start(A));
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{a1, Change::update}}));
    EXPECT_EQ(sync.pets(), std::vector{photo(a1, "Tom")});
    EXPECT_EQ(store.synced(), std::set{a1});   // shown before the server answers
    sync.renamed(a1);
    // Starting again for the running account changes nothing. A reload would have set the revision
    // back to 0.
    Started<> again(sync.start(A));
    EXPECT_EQ(sync.revision(a1), 1);

    sync.stop();
    // Stopping empties what is held in memory, while the queue in the settings stays for the next
    // start.
    EXPECT_TRUE(sync.pets().empty());
    EXPECT_TRUE(sync.pending().empty());
    // The set is absent, not empty: with nobody syncing, it is unknown which pets the cloud holds.
    EXPECT_FALSE(store.synced());
    EXPECT_EQ(storedQueue(A).toMap(), (QVariantMap{{a1.upper(), QStringLiteral("update")}}));

    Started<> other(sync.start(B));
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{b1, Change::remove}}));
    EXPECT_TRUE(sync.pets().empty());
    sync.stop();
    Started<> back(sync.start(A));
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{a1, Change::update}}));
    // Revisions live in memory only and begin at 0 again after a stop, although the queued change
    // itself was loaded.
    EXPECT_EQ(sync.revision(a1), 0);
}

struct StoredQueueCase {
    const char* name;
    QVariant stored;
    std::size_t loaded;
    friend void PrintTo(const StoredQueueCase& c, std::ostream* os) { *os << c.name; }
};

class PetSyncStoredQueue : public PetSyncTest, public testing::WithParamInterface<StoredQueueCase> {};

TEST_P(PetSyncStoredQueue, LoadsOnlyTextsOfKnownChanges)
{
    defaults.setObject(QStringLiteral("cloud.pending.") + A.upper(), GetParam().stored);
    backend.hold(Op::pets);
    Started<> started(sync.start(A));
    // The size is enough here, as the cases differ in how many entries survive loading.
    EXPECT_EQ(sync.pending().size(), GetParam().loaded);
}

const QString k1 = QStringLiteral("11111111-0000-4000-8000-000000000001");
const QString k2 = QStringLiteral("22222222-0000-4000-8000-000000000002");
const QString k3 = QStringLiteral("33333333-0000-4000-8000-000000000003");

// An unknown text or a malformed id costs just its own entry. A value that is not a text costs the
// whole queue: {k1: "create", k2: 3} loads nothing, not one entry.
INSTANTIATE_TEST_SUITE_P(Cases, PetSyncStoredQueue, testing::Values(
    StoredQueueCase{"UnknownTextSkipped", QVariantMap{{k1, "create"}, {k2, "rename"}, {k3, "delete"}}, 2},
    StoredQueueCase{"BadKeySkipped", QVariantMap{{k1, "create"}, {"not-a-uuid", "update"}}, 1},
    StoredQueueCase{"NumberEmptiesAll", QVariantMap{{k1, "create"}, {k2, 3}}, 0},
    StoredQueueCase{"NotADictionary", QVariant(QStringLiteral("create")), 0},
    StoredQueueCase{"ListOfTexts", QVariantList{QStringLiteral("create")}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetSyncTest, AStoredListThatDoesNotDecodeIsEmpty)
{
    defaults.setData(QStringLiteral("cloud.pets.") + A.upper(), "[{\"id\": 1}]");
    // The hold keeps a server list from replacing the cached one, so what pets() returns comes
    // from the settings.
    backend.hold(Op::pets);
    Started<> started(sync.start(A));
    EXPECT_TRUE(sync.pets().empty());
}

TEST_F(PetSyncTest, AServerListTooLargeForTheSettingsFileIsNotCached)
{
    // An unrelated setting, read back at the end to show that the file as a whole is still
    // readable.
    defaults.setString(QStringLiteral("other"), QStringLiteral("kept"));
    startWith(A, {photo(Uuid::random(), QStringLiteral("Small"))});
    const QString key = QStringLiteral("cloud.pets.") + A.upper();
    // The small list must have been cached first, or its removal further down would prove nothing.
    ASSERT_TRUE(defaults.contains(key));

    // 130 names of 100 KiB encode past the 16 MiB that the settings file reads back.
    std::vector<ServerPet> large;
    // 130 × 102,400 is 13,312,000 characters, still below 16,777,216; it is the encoding that
    // takes the list over the limit.
    for (int i = 0; i < 130; ++i)
        large.push_back(photo(Uuid::random(), QString(100 * 1024, u'n')));
    // Without the stop, the second start for the same account would be taken as already running
    // and fetch nothing.
    sync.stop();
    startWith(A, large);
    EXPECT_EQ(sync.pets().size(), 130u);
    // The key is removed, not left with the earlier small list, which would be shown as current at
    // the next start. The list in memory is complete all the same.
    EXPECT_FALSE(defaults.contains(key));

    // A second instance reads the file from disk and does not see the first one's memory.
    const Platform::Defaults reopened{QStringLiteral("test"), dir.path()};
    EXPECT_EQ(reopened.string(QStringLiteral("other")), QStringLiteral("kept"));
    EXPECT_FALSE(reopened.contains(key));
}

// ---- Fetching and restoring ----

TEST_F(PetSyncTest, RestoresServerPhotoPetsInOrderAndClaimsKnownOnes)
{
    const Uuid mine = store.add(picture(), "Local", false, Species::cat).id;   // owned by nobody
    const Uuid first = Uuid::random(), second = Uuid::random(), failing = Uuid::random(), deleted = Uuid::random();
    // A queued delete keeps the restore from bringing back a pet the user has just removed.
    storeQueue(A, {{deleted.upper(), QStringLiteral("delete")}});
    // Downloads take these in the order of the server's list: First gets a picture, Failing an
    // error, Broken bytes that are no image, and Second a picture. The default record, the pet
    // without a path, the deleted one and the local one take none, so a needless download would
    // shift all later answers.
    backend.answer<Op::downloadPicture>(pngOf(16, 8));
    backend.fail(Op::downloadPicture, CloudError(Case::server));
    backend.answer<Op::downloadPicture>("not a picture");
    backend.answer<Op::downloadPicture>(pngOf());
    const std::vector<ServerPet> server{
        photo(first, "First", PetSync::picturePath(A, first)), defaultRecord(Uuid::random(), 10),
        photo(failing, "Failing", PetSync::picturePath(A, failing)), photo(Uuid::random(), "No picture"),
        photo(deleted, "Deleted", PetSync::picturePath(A, deleted)), photo(mine, "Local", PetSync::picturePath(A, mine)),
        photo(Uuid::random(), "Broken", QStringLiteral("x/y.png")), photo(second, "Second", PetSync::picturePath(A, second))};
    startWith(A, server);

    std::vector<std::string> downloaded;
    for (const auto& call : backend.calls(Op::downloadPicture))
        downloaded.push_back(call.arguments[0].get<std::string>());
    EXPECT_EQ(downloaded, (std::vector<std::string>{PetSync::picturePath(A, first).toStdString(),
                                                    PetSync::picturePath(A, failing).toStdString(), "x/y.png",
                                                    PetSync::picturePath(A, second).toStdString()}));
    std::set<std::string> names;
    for (const Pet& p : store.allPets())
        names.insert(p.name.toStdString());
    // One failed or unreadable download skips that pet alone; the pets after it are still
    // restored.
    EXPECT_EQ(names, (std::set<std::string>{"Local", "First", "Second"}));
    const Pet restored = *store.pet(first);
    EXPECT_EQ(restored.owners, std::set{A});
    // The creation time is the manual clock's, as the server record used here does not carry one.
    EXPECT_EQ(restored.created, Date{5000});
    EXPECT_TRUE(restored.isCutout);
    EXPECT_EQ(store.image(first)->size(), QSize(16, 8));
    EXPECT_EQ(store.pet(mine)->owners, std::set{A});   // claimed: the server knows it
    std::set<Uuid> all;
    for (const ServerPet& p : server)
        all.insert(p.id);
    // Holds every id on the server's list, including pets that could not be restored here.
    EXPECT_EQ(store.synced(), all);
    EXPECT_EQ(petsChangedCalls, 2);   // the restore, then the new cloud-backed set
}

TEST_F(PetSyncTest, RestoreStopsAtTheFirstPetThatCannotBeAdded)
{
    const Uuid blocked = Uuid::random(), later = Uuid::random();
    // A file where the pet's folder would go.
    fs::create_directories(store.directory());
    // With a plain file in the way the folder cannot be created, so adding this pet fails.
    std::ofstream(store.directory() / blocked.upperString()) << "x";
    backend.answer<Op::downloadPicture>(pngOf());
    backend.answer<Op::downloadPicture>(pngOf());
    startWith(A, {photo(blocked, "Blocked", PetSync::picturePath(A, blocked)), photo(later, "Later", PetSync::picturePath(A, later))});
    // Both pictures are fetched although the first pet cannot be added, so the downloads come
    // before the adding, which then ends at the first failure.
    EXPECT_EQ(backend.calls(Op::downloadPicture).size(), 2u);
    EXPECT_TRUE(store.allPets().empty());
    EXPECT_EQ(petsChangedCalls, 2);   // the restore, then the new cloud-backed set
}

TEST_F(PetSyncTest, SigningOutDuringADownloadAddsNothing)
{
    const Uuid id = Uuid::random();
    backend.hold(Op::downloadPicture);
    store.setOwner(A);
    backend.answer<Op::pets>({photo(id, "Away", PetSync::picturePath(A, id))});
    // The start gets its list at once and then waits in the held download, so the stop below falls
    // in the middle of a restore.
    Started<> started(sync.start(A));
    sync.stop();
    backend.release<Op::downloadPicture>(pngOf());
    // The interrupted task still has to finish; it must notice that its account has gone and not
    // wait for more.
    ASSERT_TRUE(started.waitDone());
    settle();
    EXPECT_TRUE(store.allPets().empty());
    EXPECT_EQ(petsChangedCalls, 0);
}

TEST_F(PetSyncTest, AFailedFirstFetchIsRetriedBeforeAnySend)
{
    store.setOwner(A);
    backend.fail(Op::pets, CloudError(Case::offline));
    Started<> started(sync.start(A));
    ASSERT_TRUE(started.waitDone());
    EXPECT_FALSE(sync.fetched());
    // Until a list has arrived the set stays absent. An empty one would claim that no pet is in
    // the cloud.
    EXPECT_FALSE(store.synced());

    backend.answer<Op::pets>({defaultRecord(Uuid::random(), 0)});
    // With no list yet, retry() has to fetch it first, which makes the second call counted below.
    Started<> retried(sync.retry());
    ASSERT_TRUE(retried.waitDone());
    EXPECT_EQ(backend.calls(Op::pets).size(), 2u);
    EXPECT_TRUE(sync.fetched());
}

// ---- Sending ----

TEST_F(PetSyncTest, SendsACreateWithItsPictureAndRecordsIt)
{
    startWith(A);
    // The outer spaces and the zero-width space are removed on the way out, so the server gets
    // "Rex".
    const Uuid id = addPet(QStringLiteral("  Rex\u200B  "));
    settle();
    ASSERT_EQ(backend.calls(Op::insertPet).size(), 1u);
    const nlohmann::ordered_json row = backend.calls(Op::insertPet)[0].arguments;
    EXPECT_EQ(row[0]["name"], "Rex");
    EXPECT_EQ(row[0]["image_path"], PetSync::picturePath(A, id).toStdString());
    ASSERT_EQ(backend.calls(Op::uploadPicture).size(), 1u);
    std::ifstream file(store.imageURL(id), std::ios::binary);
    const std::string onDisk{std::istreambuf_iterator<char>(file), {}};
    // A small picture is uploaded with the very bytes of its file, not encoded anew.
    EXPECT_EQ(backend.calls(Op::uploadPicture)[0].data.toStdString(), onDisk);
    EXPECT_TRUE(sync.pending().empty());
    // The new record comes from the create itself: no second list was fetched.
    EXPECT_EQ(sync.pets(), (std::vector{ServerPet{id, ServerPet::Kind::photo, "Rex", Species::dog, true,
                                                  PetSync::picturePath(A, id), 0, std::nullopt}}));
    EXPECT_EQ(storedQueue(A).toMap(), QVariantMap());
    EXPECT_TRUE(defaults.data(QStringLiteral("cloud.pets.") + A.upper()));
}

TEST_F(PetSyncTest, ARenameDuringTheCreateIsSentAsAnUpdateInTheNextPass)
{
    startWith(A);
    backend.hold(Op::insertPet);
    const Uuid id = addPet(QStringLiteral("Rex"));
    settle();
    ASSERT_EQ(backend.held(Op::insertPet), 1);
    // The library is renamed first, because the sync reads the name from there when it sends.
    store.rename(id, QStringLiteral("Max"));
    sync.renamed(id);
    settle();
    // The hold must be in place before the release: releasing the insert resumes the flush within
    // that call, and it goes straight on to the update.
    backend.hold(Op::updatePet);
    backend.release<Op::insertPet>({});
    // The create that finished covers only the state it was sent with. As the pet changed
    // meanwhile, an update takes its place in the queue.
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{id, Change::update}}));
    ASSERT_EQ(backend.held(Op::updatePet), 1);
    // Just the changed name is sent, not the whole record.
    EXPECT_EQ(backend.calls(Op::updatePet)[0].arguments[1], nlohmann::ordered_json({{"name", "Max"}}));
    backend.release<Op::updatePet>({});
    EXPECT_TRUE(sync.pending().empty());
    EXPECT_EQ(sync.pet(id)->name, "Max");
}

TEST_F(PetSyncTest, ADeleteDuringTheCreateStaysQueuedAndIsSent)
{
    startWith(A);
    backend.hold(Op::insertPet);
    const Uuid id = addPet(QStringLiteral("Rex"));
    settle();
    store.remove(id);
    sync.deleted(id);
    settle();
    // No settle() follows, as the release carries the flush on through the delete.
    backend.release<Op::insertPet>({});
    EXPECT_TRUE(sync.pending().empty());
    ASSERT_EQ(backend.calls(Op::deletePet).size(), 1u);
    // A delete removes both the row and the picture, so no file is left on the server without its
    // pet.
    EXPECT_EQ(backend.calls(Op::removePicture)[0].arguments[0], PetSync::picturePath(A, id).toStdString());
    EXPECT_FALSE(sync.pet(id));
}

// A sync that goes while the first call of a send is held must not make the second: the
// coroutine resumes after its object is gone.
struct GoneCase {
    const char* name;
    Change change;
    Op held;
    // The call that would follow the held one if the coroutine went on.
    Op next;
    friend void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }
};

class PetSyncGoneDuringASend : public PetSyncTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(PetSyncGoneDuringASend, TouchesNothingMore)
{
    const GoneCase& c = GetParam();
    // This test has its own sync on the heap so that it can be destroyed in mid-send; the
    // fixture's one is never started here.
    auto gone = std::make_unique<PetSync>(backend, store, defaults, clock);
    store.setOwner(A);
    backend.answer<Op::pets>({});
    Started<> started(gone->start(A));
    ASSERT_TRUE(started.waitDone());
    backend.hold(c.held);
    const Uuid id = store.add(picture(), QStringLiteral("Rex"), true, Species::dog).id;
    if (c.change == Change::create)
        gone->added(id);
    else
        gone->deleted(id);
    settle();
    // Makes sure that the send has reached its first call; otherwise the check at the end would
    // pass without testing anything.
    ASSERT_EQ(backend.held(c.held), 1);

    gone.reset();
    ASSERT_TRUE(c.held == Op::insertPet ? backend.release<Op::insertPet>({}) : backend.release<Op::deletePet>({}));
    settle();
    EXPECT_TRUE(backend.calls(c.next).empty());
}

// A create makes the row first and uploads second; a delete removes the row first and the picture
// second. Each case cuts between the two.
INSTANTIATE_TEST_SUITE_P(Cases, PetSyncGoneDuringASend, testing::Values(
    GoneCase{"Create", Change::create, Op::insertPet, Op::uploadPicture},
    GoneCase{"Delete", Change::remove, Op::deletePet, Op::removePicture}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetSyncTest, OfflineStopsTheFlushWithTheQueueSaved)
{
    startWith(A, {defaultRecord(Uuid::random(), 0)});
    sync.activeChanged(std::nullopt);   // would be told again only if it changed
    backend.clearCalls();
    std::vector<Uuid> ids;
    for (const char* name : {"One", "Two", "Three"}) {
        ids.push_back(store.add(picture(), name, true, Species::cat).id);
        sync.added(ids.back());
    }
    // One flush for each notification, each ending at the first pet.
    for (int i = 0; i < 3; ++i)
        backend.fail(Op::insertPet, CloudError(Case::offline));
    settle();
    // Three flushes that each stop at their first pet give 3 calls; going on to the other pets
    // after a failure would give more.
    EXPECT_EQ(backend.calls(Op::insertPet).size(), 3u);
    EXPECT_EQ(sync.pending().size(), 3u);
    EXPECT_EQ(storedQueue(A).toMap().size(), 3);
    // Being offline is not the fault of the change, so it does not count towards the five failures
    // after which a change is dropped.
    for (const Uuid& id : ids)
        EXPECT_EQ(sync.attempts(id), 0);
    EXPECT_TRUE(backend.calls(Op::setActivePet).empty());
    EXPECT_TRUE(backend.calls(Op::uploadPicture).empty());
}

TEST_F(PetSyncTest, DropsAChangeAtItsFifthFailure)
{
    startWith(A);
    for (int i = 0; i < 5; ++i)
        backend.fail(Op::updatePet, CloudError::server("broken"));
    // The library gets the pet but the sync is not told of an add, so the rename below is queued
    // as an update.
    const Uuid id = store.add(picture(), "Tom", true, Species::cat).id;
    sync.renamed(id);
    settle();
    // The rename has already used up the first failure, so the three retries here bring the count
    // to 2, 3 and 4.
    for (int i = 2; i <= 4; ++i) {
        Started<> retried(sync.retry());
        ASSERT_TRUE(retried.waitDone());
        EXPECT_EQ(sync.attempts(id), i);
    }
    EXPECT_EQ(sync.pending().size(), 1u);
    Started<> fifth(sync.retry());
    ASSERT_TRUE(fifth.waitDone());
    EXPECT_TRUE(sync.pending().empty());
    // The count goes with the dropped change, so a later change to this pet starts from 0.
    EXPECT_EQ(sync.attempts(id), 0);
    EXPECT_EQ(backend.calls(Op::updatePet).size(), 5u);
}

TEST_F(PetSyncTest, ACreateWithoutItsPictureFailsButOneForAGonePetIsDone)
{
    startWith(A);
    // This id was never in the library, as if the pet had been removed before its create was sent.
    // There is nothing left to send, so the change counts as done.
    const Uuid gone = Uuid::random();
    sync.added(gone);
    settle();
    EXPECT_TRUE(sync.pending().empty());

    const Uuid unreadable = store.add(picture(), "NoFile", true, Species::cat).id;
    // The pet is still there but its picture file is not, which counts as a failure and leaves the
    // create queued for another try.
    fs::remove(store.imageURL(unreadable));
    sync.added(unreadable);
    settle();
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{unreadable, Change::create}}));
    EXPECT_EQ(sync.attempts(unreadable), 1);
    // The picture is read before the first call, so a missing file does not leave a row on the
    // server without a picture.
    EXPECT_TRUE(backend.calls(Op::insertPet).empty());
}

TEST_F(PetSyncTest, AFailureCountsOnlyForTheAccountThatMadeTheChange)
{
    startWith(A);
    const Uuid id = store.add(picture(), "Both", true, Species::cat).id;
    backend.hold(Op::updatePet);
    sync.renamed(id);
    settle();
    ASSERT_EQ(backend.held(Op::updatePet), 1);

    // B has its own change of the same pet queued.
    storeQueue(B, {{id.upper(), QStringLiteral("update")}});
    sync.stop();
    backend.hold(Op::pets);
    // The start switches to B while A's update is still unanswered.
    Started<> other(sync.start(B));
    // The late failure belongs to A. Counting it by pet id alone would charge it to B's change of
    // the same pet.
    backend.releaseFailing(Op::updatePet, CloudError::server("broken"));
    EXPECT_EQ(sync.attempts(id), 0);
    EXPECT_EQ(sync.pending(), (std::map<Uuid, Change>{{id, Change::update}}));
}

TEST_F(PetSyncTest, APictureOverTwoMebibytesIsShrunkBeforeUpload)
{
    startWith(A);
    struct Size {
        qsizetype bytes;
        QSize uploaded;
    };
    // The limit itself, 2,097,152 bytes, still passes. One byte more brings the width from 1000 to
    // 640 and the height from 10 to 6, as 6.4 is cut off.
    for (const Size& c : {Size{2 * 1024 * 1024, QSize(1000, 10)}, Size{2 * 1024 * 1024 + 1, QSize(640, 6)}}) {
        const Uuid id = store.add(picture(), "Big", true, Species::cat).id;
        std::vector<PngChunks::Chunk> chunks = PngChunks::plain(1000, 10);
        // A PNG chunk costs 12 bytes besides its data, four each for length, type and checksum, so
        // this padding gives exactly the wanted size.
        const qsizetype rest = c.bytes - PngChunks::file(chunks).size() - 12;
        // A lower-case first letter marks a chunk as ancillary, which decoders may skip, so the
        // padding changes the size of the file but not the image.
        chunks.insert(chunks.begin() + 2, {"zzPd", QByteArray(rest, 'x')});
        const QByteArray file = PngChunks::file(chunks);
        ASSERT_EQ(file.size(), c.bytes);
        std::ofstream(store.imageURL(id), std::ios::binary | std::ios::trunc).write(file.constData(), file.size());
        // The file was replaced behind the library's back, so the library has to read its
        // directory again.
        store.reload();
        backend.clearCalls();
        sync.added(id);
        settle();
        ASSERT_EQ(backend.calls(Op::uploadPicture).size(), 1u);
        const QByteArray sent = backend.calls(Op::uploadPicture)[0].data;
        EXPECT_EQ(QImage::fromData(sent).size(), c.uploaded);
        // Within the limit the file goes out byte for byte; encoding it again would have dropped
        // the padding.
        if (c.bytes <= 2 * 1024 * 1024) {
            EXPECT_EQ(sent, file);
        }
    }
}

// ---- The pet on screen ----

TEST_F(PetSyncTest, TellsTheServerTheBuiltInPetOnceAfterTheFirstFetch)
{
    // This comes before anybody has signed in, so the sync has to remember it and report it after
    // the first fetch.
    sync.activeChanged(std::nullopt);
    settle();
    startWith(A, {defaultRecord(Uuid::random(), 0)});
    ASSERT_EQ(backend.calls(Op::setActivePet).size(), 1u);
    // A null id stands for the built-in pet, which has no id of its own on this side.
    EXPECT_TRUE(backend.calls(Op::setActivePet)[0].arguments[0].is_null());
    Started<> again(sync.retry());
    ASSERT_TRUE(again.waitDone());
    // The retry fetches again but does not repeat a report that has already succeeded.
    EXPECT_EQ(backend.calls(Op::setActivePet).size(), 1u);
}

TEST_F(PetSyncTest, TellsALocalPetOnlyOnceTheServerListHoldsIt)
{
    startWith(A);
    backend.clearCalls();
    const Uuid id = store.add(picture(), "Tom", true, Species::cat).id;
    sync.activeChanged(id);
    settle();
    // The server does not know this pet yet, so the report waits.
    EXPECT_TRUE(backend.calls(Op::setActivePet).empty());
    sync.added(id);
    settle();
    // Once the create has put the pet on the list, the waiting report goes out without another
    // activeChanged().
    ASSERT_EQ(backend.calls(Op::setActivePet).size(), 1u);
    EXPECT_EQ(backend.calls(Op::setActivePet)[0].arguments[0], id.upperString());

    // A failed report is tried again at the next change.
    backend.fail(Op::setActivePet, CloudError(Case::offline));
    sync.activeChanged(std::nullopt);
    settle();
    sync.activeChanged(std::nullopt);
    settle();
    // One report for Tom, one that failed and its repeat. The value passed the second time is the
    // same, so the repeat is due to the failure alone.
    EXPECT_EQ(backend.calls(Op::setActivePet).size(), 3u);
}

// ---- Lookups ----

TEST_F(PetSyncTest, LevelsAndReportableIdsFollowTheServerList)
{
    const Uuid builtIn = Uuid::random(), photoID = Uuid::random();
    // Without a server list there is no XP to derive a level from, so the result is empty instead
    // of level 1.
    EXPECT_FALSE(sync.level(std::nullopt));
    startWith(A, {defaultRecord(builtIn, 100), photo(photoID, "Tom")});
    sync.setLiveXP(12.9);
    // The live XP is added as a whole number: 100 + 12.9 counts as 112.
    EXPECT_EQ(sync.level(std::nullopt), Level(112));
    EXPECT_EQ(sync.reportableIDs(std::nullopt), std::vector{builtIn});
    EXPECT_EQ(sync.reportableIDs(photoID), std::vector{photoID});
    EXPECT_TRUE(sync.reportableIDs(Uuid::random()).empty());   // no fall back to the default
    EXPECT_EQ(sync.serverID(std::nullopt), builtIn);

    const QByteArray stored = *defaults.data(QStringLiteral("cloud.pets.") + A.upper());
    sync.apply({PettingResult{Uuid::random(), 5, 500, 3}});
    // A result for a pet that is not on the list changes nothing and leaves the cached copy as it
    // was.
    EXPECT_EQ(*defaults.data(QStringLiteral("cloud.pets.") + A.upper()), stored);
    sync.apply({PettingResult{builtIn, 5, 500, 3}});
    // The total from the server replaces the old one: 100 becomes 500 and not 105.
    EXPECT_EQ(sync.pet(builtIn)->xp, 500);
    EXPECT_NE(*defaults.data(QStringLiteral("cloud.pets.") + A.upper()), stored);
}

TEST_F(PetSyncTest, AnUnchangedCloudBackedSetCallsNobody)
{
    startWith(A, {defaultRecord(Uuid::random(), 0)});
    EXPECT_EQ(petsChangedCalls, 1);
    // The list is the same as before, so the set of cloud-backed pets stays equal and the callback
    // must stay silent.
    backend.answer<Op::pets>(sync.pets());
    Started<> again(sync.refresh());
    ASSERT_TRUE(again.waitDone());
    EXPECT_EQ(petsChangedCalls, 1);
}

struct NameCase {
    const char* name;
    QString local;
    QString sent;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class PetSyncServerName : public testing::TestWithParam<NameCase> {};

TEST_P(PetSyncServerName, CleansWhatIsSent)
{
    // serverName is static and needs no account or backend, so these cases do without the sync
    // fixture.
    EXPECT_EQ(PetSync::serverName(GetParam().local), GetParam().sent);
}

// Cleaning comes first, then a cut to 40 visible characters, then another trim: 39 letters, a
// space and a letter are cut after the space, leaving 39. The cut counts grapheme clusters, so a
// family emoji of five code points is one, and the joiners inside it stay. A name with nothing
// left becomes "Pet". The NUL case passes its length, 10 bytes, because the text would otherwise
// end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, PetSyncServerName, testing::Values(
    NameCase{"Plain", "Tom", "Tom"},
    NameCase{"SpacesAndZeroWidthOnly", QString::fromUtf8("  \u200B \u200B "), "Pet"},
    NameCase{"Empty", "", "Pet"},
    NameCase{"FiftyLetters", QString(50, u'a'), QString(40, u'a')},
    NameCase{"RightToLeftOverride", QString::fromUtf8("ab\u202Ecd"), "abcd"},
    NameCase{"NulAndControls", QString::fromUtf8("a\0b\x07" "c\u00AD\uFEFF", 10), "abc"},
    NameCase{"TrimmedAfterCut", QString(39, u'x') + u' ' + u'y', QString(39, u'x')},
    NameCase{"GraphemeClusters",
             QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467").repeated(41),
             QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467").repeated(40)},
    NameCase{"CombiningMarks", QString::fromUtf8("e\u0301").repeated(45), QString::fromUtf8("e\u0301").repeated(40)}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
