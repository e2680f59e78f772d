/*
 * Exercises HandStore against real folders in a temporary directory: adding, naming, renaming and
 * removing hands, and repainting pictures left by an older painter. Repainting starts by itself
 * when a store is built or reloaded and runs on its own thread, while its results reach the store
 * through the main event loop. The tests therefore control both sides, with Gate stopping the
 * thread at a chosen hand and settle or processEvents running the loop. What the store holds in
 * memory is compared with what a separate LibraryFolder reads from disk, since the two can differ
 * halfway through a repaint.
 */
#include "Kit/Hand/HandStore.h"

#include "Kit/Clock.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Pet/LibraryError.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/Kit/Pet/LibraryFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using namespace LibraryFixture;

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// stands outside the unnamed namespace.
void PrintTo(const Hand& h, std::ostream* os)
{
    *os << h.id.upperString() << " \"" << h.name.toStdString() << "\" created " << h.created.seconds << " painter "
        << (h.painter ? std::to_string(*h.painter) : "none");
}

namespace {

constexpr auto patience = std::chrono::seconds(120);   // a sanitizer build paints slowly; nothing waits this long when it works

// Differs from the standard profile in two fields, so a store that lost the profile and gave back
// the standard one would be noticed.
HandProfile measured()
{
    HandProfile p = HandProfile::standard();
    p.side = HandProfile::Side::left;
    p.palmLength = 180;
    return p;
}

// Lays a hand out on disk as an older version, a copy or a crash would leave it.
Hand place(const fs::path& library, const char* name, double created, std::optional<std::int64_t> painter,
           const std::optional<std::string>& profileText = std::nullopt)
{
    // The painter version and the profile text are taken as given, without any check, which lets a
    // test set up an outdated version or broken JSON that the store's own add would not produce.
    const Hand hand{Uuid::random(), name, Date{created}, painter};
    LibraryFolder<Hand>(library, "hand.json").add(hand, picture(), [&](const fs::path& folder) {
        if (profileText)
            std::ofstream(folder / "profile.json") << *profileText;
    });
    return hand;
}

// Goes through a real file so that the text is exactly what HandProfile::write produces; the
// temporary folder goes away on return.
std::string profileText(const HandProfile& profile)
{
    QTemporaryDir dir;
    const fs::path path = root(dir) / "profile.json";
    profile.write(path);
    return slurp(path);
}

// Holds the repaint thread when it reaches one hand, until the test lets it go; notes which hands
// were painted and when the thread has finished.
class Gate {
public:
    // Without an id the gate holds nobody and only keeps notes, because an empty optional equals
    // no id.
    explicit Gate(std::optional<Uuid> holdAt = std::nullopt) : m_holdAt(holdAt) {}

    // Both functions keep a pointer to this gate and are called from the repaint thread, so the
    // gate must outlive that thread, not just the store.
    HandStore::RepaintHooks hooks()
    {
        return {[this](const Uuid& id) { arrive(id); }, [this] { finish(); }};
    }

    // Both waits return false when the time runs out, so a test has to assert the result before
    // relying on it.
    [[nodiscard]] bool waitHeld() { return waitFor([&] { return m_held; }); }
    [[nodiscard]] bool waitFinished() { return waitFor([&] { return m_finished; }); }
    // The flag stays set, so a release that comes before the thread arrives still lets it through.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Returns a copy made under the lock, since the thread may still be adding to the list.
    std::vector<Uuid> painted()
    {
        const std::lock_guard lock(m_mutex);
        return m_painted;
    }

private:
    // Runs on the repaint thread and notes the hand before holding, so a held hand is already in
    // the list.
    void arrive(const Uuid& id)
    {
        std::unique_lock lock(m_mutex);
        m_painted.push_back(id);
        if (id != m_holdAt)
            return;
        m_held = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, without which release could never set the flag. The time
        // limit lets the thread go on even if a failed test never releases it.
        m_changed.wait_for(lock, patience, [&] { return m_released; });
    }
    // Runs on the repaint thread as its last sign of life; after it the test may take down what
    // the thread was using.
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    template <class Pred>
    bool waitFor(Pred pred)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before waiting too, so an event that happened earlier is not
        // missed.
        return m_changed.wait_for(lock, patience, pred);
    }

    const std::optional<Uuid> m_holdAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Uuid> m_painted;
    bool m_held = false;
    bool m_released = false;
    bool m_finished = false;
};

// Runs the main loop until the store has taken in the end of its repaint.
bool settle(HandStore& store)
{
    // The signal can come for other changes as well, so the loop asks repainting() again after
    // each one. Waiting in steps of at most a second also covers a signal sent before the spy
    // existed.
    QSignalSpy spy(&store, &HandStore::handsChanged);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (store.repainting() && std::chrono::steady_clock::now() < deadline)
        spy.wait(1000);
    // False means that the deadline passed with the repaint still under way.
    return !store.repainting();
}

// Reads the record afresh, past the store's own list, to show what a new start of the program
// would find.
std::optional<Hand> onDisk(const fs::path& library, const Uuid& id)
{
    return LibraryFolder<Hand>(library, "hand.json").read(id);
}

// Gives -1 for a picture that is missing or unreadable, which no real height can equal.
int storedHeight(const fs::path& library, const Uuid& id)
{
    const std::optional<QImage> image = LibraryFolder<Hand>(library, "hand.json").image(id);
    return image ? image->height() : -1;
}

// The members are built in this order because path needs dir. The hands folder itself is not
// created here, so a store also has to cope with its absence. The clock stands at 5000, the date
// each added hand gets.
struct Library {
    QTemporaryDir dir;
    ManualClock clock{Date{5000}};
    fs::path path = root(dir) / "hands";
};

// Two hands an older painter drew, both with a profile; the repaint is held at the second.
struct TwoOldHands : Library {
    // Order matters here too: the text is needed by both hands, and the gate needs the second
    // one's id. The dates 1 and 2 put the first hand ahead in the repaint.
    std::string good = profileText(measured());
    Hand first = place(path, "first", 1, 2, good);
    Hand second = place(path, "second", 2, 2, good);
    Gate gate{second.id};
};

}   // namespace

struct HandRecordCase {
    const char* name;
    std::string keys;   // after "id"
    std::optional<Hand> expected;
};

class HandRecordDecode : public testing::TestWithParam<HandRecordCase> {};

const Uuid knownId = *Uuid::parse(std::string_view("CCCCCCCC-0000-4000-8000-000000000003"));

TEST_P(HandRecordDecode, ReadsThePainterAsOptionalAndTheRestStrictly)
{
    const HandRecordCase& c = GetParam();
    // The keys are pasted in right after the id, so each case's text has to begin with a comma.
    const nlohmann::json json = nlohmann::json::parse(R"({"id": ")" + knownId.upperString() + "\"" + c.keys + "}");
    EXPECT_EQ(Hand::fromJson(json), c.expected);
}

// A painter that is missing or null both mean none, but one of the wrong kind, text or 4.5, makes
// the whole record unreadable. An unknown key such as extra does no harm.
INSTANTIATE_TEST_SUITE_P(Cases, HandRecordDecode, testing::Values(
    HandRecordCase{"NoPainter", R"(, "name": "a", "created": 1.5)", Hand{knownId, "a", Date{1.5}, std::nullopt}},
    HandRecordCase{"NullPainter", R"(, "name": "a", "created": 1.5, "painter": null)", Hand{knownId, "a", Date{1.5}, std::nullopt}},
    HandRecordCase{"Painter", R"(, "name": "a", "created": 1.5, "painter": 4, "extra": [1])", Hand{knownId, "a", Date{1.5}, 4}},
    HandRecordCase{"PainterAsText", R"(, "name": "a", "created": 1.5, "painter": "5")", std::nullopt},
    HandRecordCase{"FractionalPainter", R"(, "name": "a", "created": 1.5, "painter": 4.5)", std::nullopt},
    HandRecordCase{"NoName", R"(, "created": 1.5)", std::nullopt},
    HandRecordCase{"NoDate", R"(, "name": "a")", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandStoreTest, DefaultDirectoryIsHandsBesideThePetsUnlessTheVariableNamesOne)
{
    // Moving the pets elsewhere does not move the hands; only their own variable does.
    Platform::StandardFolders::Environment env{{"TESSIV_PETS_DIR", "/elsewhere/pets"}};
    EXPECT_EQ(HandStore::defaultDirectory(Platform::StandardFolders("/data", "/cache", env)), fs::path("/data/Tessiv/hands"));
    env.emplace("TESSIV_HANDS_DIR", "/elsewhere/hands");
    EXPECT_EQ(HandStore::defaultDirectory(Platform::StandardFolders("/data", "/cache", env)), fs::path("/elsewhere/hands"));
}

struct NextNameCase {
    const char* name;
    std::vector<const char*> taken;
    const char* next;
};

class HandStoreNextName : public testing::TestWithParam<NextNameCase> {};

TEST_P(HandStoreNextName, TakesTheFirstFreeNumberAndComparesExactly)
{
    const NextNameCase& c = GetParam();
    Library lib;
    HandStore store(lib.path, lib.clock);
    // The names go in through add, which keeps them as they are, so spaces at either end reach the
    // comparison.
    for (const char* name : c.taken)
        store.add(picture(), name, std::nullopt);
    EXPECT_EQ(store.nextName(), c.next);
}

// The plain name counts as number one, so the first numbered name is 2. Taken names of 1 and 3
// leave 2 free, and the gap is filled before any higher number is used.
INSTANTIATE_TEST_SUITE_P(Cases, HandStoreNextName, testing::Values(
    NextNameCase{"EmptyLibrary", {}, "My hand"},
    NextNameCase{"FirstTaken", {"My hand"}, "My hand 2"},
    NextNameCase{"TwoTaken", {"My hand 2", "My hand"}, "My hand 3"},
    NextNameCase{"GapFilled", {"My hand", "My hand 3"}, "My hand 2"},
    NextNameCase{"OnlyANumberTaken", {"My hand 2"}, "My hand"},
    NextNameCase{"OtherCaseOrSpacesDoNotCount", {"my hand", "My hand ", " My hand"}, "My hand"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandStoreTest, AddWithoutAProfileStoresNoPainterAndNoProfileFile)
{
    Library lib;
    HandStore store(lib.path, lib.clock);
    EXPECT_TRUE(store.hands().empty());   // the folder does not exist yet
    EXPECT_FALSE(store.repainting());
    // Adding keeps the spaces around a name, unlike renaming, which trims them.
    const Hand hand = store.add(picture(), " Left ", std::nullopt);
    EXPECT_EQ(hand, (Hand{hand.id, " Left ", Date{5000}, std::nullopt}));
    // No painter means no key in the file at all, rather than a null.
    EXPECT_EQ(slurp(store.folder(hand.id) / "hand.json").find("painter"), std::string::npos);
    EXPECT_FALSE(fs::exists(store.profileURL(hand.id)));
    EXPECT_FALSE(store.profile(hand.id));
    EXPECT_EQ(store.hands(), std::vector<Hand>{hand});
    EXPECT_FALSE(store.repainting());   // nothing to paint it from
}

TEST(HandStoreTest, AddWithAProfileNotesTheCurrentPainterAndKeepsTheProfile)
{
    Library lib;
    HandStore store(lib.path, lib.clock);
    const Hand hand = store.add(picture(), "My hand", measured());
    EXPECT_EQ(hand.painter, HandPainter::version);
    // The version is spelled out here and as 5 in the repaint tests, so raising
    // HandPainter::version means changing those numbers as well.
    EXPECT_NE(slurp(store.folder(hand.id) / "hand.json").find("\"painter\": 5"), std::string::npos);
    EXPECT_EQ(store.profile(hand.id), measured());
    EXPECT_EQ(store.hand(hand.id), hand);
    EXPECT_EQ(store.image(hand.id)->size(), picture().size());
    EXPECT_FALSE(store.repainting());
}

TEST(HandStoreTest, AProfileThatCannotBeWrittenLeavesNoFolderAndNoChange)
{
    Library lib;
    HandStore store(lib.path, lib.clock);
    const Hand kept = store.add(picture(), "kept", std::nullopt);
    QSignalSpy spy(&store, &HandStore::handsChanged);
    HandProfile broken = measured();
    // A NaN cannot be written to the profile file, so add fails only when it is already storing
    // the hand.
    broken.palmWidth = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.add(picture(), "broken", broken), HandProfile::EncodeError);
    EXPECT_THROW(store.add(QImage(), "blank", measured()), LibraryError);
    // Neither failure may announce a change, since the list is the same as before.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.hands(), std::vector<Hand>{kept});
    // Lists the folder directly because the store might skip a half-made entry; any leftover,
    // whatever its name, would appear here.
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(lib.path))
        folders.push_back(e.path().filename());
    EXPECT_EQ(folders, std::vector<fs::path>{kept.id.upperString()});
}

TEST(HandStoreTest, RenameTrimsKeepsTheOldNameForBlankTextAndRefusesUnknownIds)
{
    Library lib;
    HandStore store(lib.path, lib.clock);
    const Hand hand = store.add(picture(), "My hand", std::nullopt);
    store.rename(hand.id, "  Lefty\n\t");
    EXPECT_EQ(store.hand(hand.id)->name, "Lefty");
    // Blank text is no error: the old name simply stays, in the list and on disk.
    store.rename(hand.id, " \n ");
    EXPECT_EQ(store.hand(hand.id)->name, "Lefty");
    EXPECT_EQ(onDisk(lib.path, hand.id)->name, "Lefty");

    // Set up after the successful renames, so it counts only what the two refused calls send.
    QSignalSpy spy(&store, &HandStore::handsChanged);
    expectLibraryError([&] { store.rename(Uuid::random(), "x"); }, LibraryError::notFound);
    expectLibraryError([&] { store.remove(Uuid::random()); }, LibraryError::notFound);
    EXPECT_EQ(spy.count(), 0);
}

TEST(HandStoreTest, ResolveTurnsAMissingCapturedHandIntoNone)
{
    Library lib;
    HandStore store(lib.path, lib.clock);
    const Hand hand = store.add(picture(), "My hand", std::nullopt);
    // The choices that name no stored hand pass through as they are, and so does one whose hand
    // exists.
    for (const HandChoice& kept : {HandChoice::none(), HandChoice::emoji(), HandChoice::captured(hand.id)})
        EXPECT_EQ(store.resolve(kept), kept);
    EXPECT_EQ(store.resolve(HandChoice::captured(Uuid::random())), HandChoice::none());
    // The same choice resolves differently once its hand is gone, so the answer must come from the
    // current list.
    store.remove(hand.id);
    EXPECT_FALSE(fs::exists(store.folder(hand.id)));
    EXPECT_EQ(store.resolve(HandChoice::captured(hand.id)), HandChoice::none());
}

TEST(HandStoreTest, APictureThatCannotBeReadIsLookedForAgain)
{
    Library lib;
    const Hand hand = place(lib.path, "h", 1, std::nullopt);
    HandStore store(lib.path, lib.clock);
    // Spoils the picture behind the store's back, after it has loaded its list.
    std::ofstream(store.imageURL(hand.id)) << "not a picture";
    // This failure must not be remembered, or the good picture saved next would never be found.
    EXPECT_FALSE(store.image(hand.id));
    picture(0xff112233).save(QString::fromStdString(store.imageURL(hand.id).string()), "png");
    ASSERT_TRUE(store.image(hand.id));
    EXPECT_EQ(store.image(hand.id)->pixel(0, 0), 0xff112233);
}

TEST(HandStoreRepaint, RepaintsOnlyOlderPicturesThatHaveAProfileOnceKeepingNameAndDate)
{
    Library lib;
    // Of the six hands only the first two qualify: their version is absent or below 5 and their
    // profile can be read. The others have the current version, a newer one, no profile, or a
    // profile cut off in the middle. The dates 1 to 6 fix the order in which they are taken up.
    const std::string good = profileText(measured());
    const Hand unversioned = place(lib.path, "unversioned", 1, std::nullopt, good);
    const Hand old = place(lib.path, "old", 2, 3, good);
    const Hand current = place(lib.path, "current", 3, 5, good);
    const Hand newer = place(lib.path, "newer", 4, 7, good);
    const Hand noProfile = place(lib.path, "no profile", 5, 2);
    const Hand badProfile = place(lib.path, "bad profile", 6, 1, "{\"side\": ");

    Gate gate;
    HandStore store(lib.path, lib.clock, gate.hooks());
    EXPECT_TRUE(store.repainting());
    // Both ids are noted as soon as the repaint starts, before any picture is finished.
    EXPECT_EQ(store.repainted(), (std::set<Uuid>{unversioned.id, old.id}));
    ASSERT_TRUE(settle(store));
    EXPECT_EQ(gate.painted(), (std::vector<Uuid>{unversioned.id, old.id}));

    // The width depends on the profile, so it is taken from the same render the store should have
    // made; the height is always 512.
    const int width = HandPainter::render(measured(), 512, HandPainter::tileCurl).width();
    for (const Hand& repainted : {unversioned, old}) {
        Hand expected = repainted;
        // Only the version may change; name, date and id have to match the record laid out at the
        // start.
        expected.painter = 5;
        EXPECT_EQ(onDisk(lib.path, repainted.id), expected);
        EXPECT_EQ(store.hand(repainted.id), expected);
        EXPECT_EQ(store.image(repainted.id)->size(), QSize(width, 512));
    }
    EXPECT_TRUE(store.image(old.id)->save(QStringLiteral(TESSIV_BUILD_DIR "/repainted-hand.png")));
    for (const Hand& untouched : {current, newer, noProfile, badProfile}) {
        EXPECT_EQ(onDisk(lib.path, untouched.id), untouched);
        // The small picture from the fixture is still there, so nothing was painted over it.
        EXPECT_EQ(storedHeight(lib.path, untouched.id), picture().height());
    }
    EXPECT_TRUE(store.stale().empty());
}

TEST(HandStoreRepaint, OneTaskAtATimeAndEachHandIsTriedOnceByAStore)
{
    Library lib;
    const Hand old = place(lib.path, "old", 1, 4, profileText(measured()));
    Gate gate(old.id);
    HandStore store(lib.path, lib.clock, gate.hooks());
    // From here until the release the repaint cannot end, so the reload below surely falls in the
    // middle of it.
    ASSERT_TRUE(gate.waitHeld());
    store.reload();   // the hand is listed as stale again, but is already being painted
    EXPECT_TRUE(store.stale().empty());
    gate.release();
    ASSERT_TRUE(settle(store));
    EXPECT_EQ(gate.painted(), std::vector<Uuid>{old.id});

    // As a record write that failed would leave it: the picture is new, the version old.
    LibraryFolder<Hand>(lib.path, "hand.json").write(old);
    // The record says version 4 again and would count as outdated, but this store has already
    // tried that hand. Without this rule a record that cannot be written would be repainted on
    // each reload.
    store.reload();
    EXPECT_FALSE(store.repainting());
    EXPECT_EQ(store.hand(old.id)->painter, 4);
}

TEST(HandStoreRepaint, ARenameMadeDuringTheRepaintKeepsBothTheNameAndTheNewVersion)
{
    TwoOldHands lib;
    HandStore store(lib.path, lib.clock, lib.gate.hooks());
    ASSERT_TRUE(lib.gate.waitHeld());   // the second is painted and its record read; nothing of it written yet
    // The thread is holding a record read before this rename, so writing it back whole would bring
    // the old name back.
    store.rename(lib.second.id, "Second");
    QCoreApplication::processEvents();   // the first's new version reaches the record and the list
    store.rename(lib.first.id, "First");
    lib.gate.release();
    ASSERT_TRUE(settle(store));
    // Each expected record combines the new name from the main thread with version 5 from the
    // repaint, and the date is unchanged.
    for (const Hand& renamed : {Hand{lib.first.id, "First", lib.first.created, 5}, Hand{lib.second.id, "Second", lib.second.created, 5}}) {
        EXPECT_EQ(onDisk(lib.path, renamed.id), renamed);
        EXPECT_EQ(store.hand(renamed.id), renamed);
        EXPECT_EQ(storedHeight(lib.path, renamed.id), 512);
    }
}

TEST(HandStoreRepaint, AStoreDroppedMidRepaintLeavesEveryFileWhole)
{
    TwoOldHands lib;
    // Held by pointer so that the store can be destroyed while the gate and the folder live on.
    auto store = std::make_unique<HandStore>(lib.path, lib.clock, lib.gate.hooks());
    // The first hand's record waits for the main loop, which does not run before the store goes.
    ASSERT_TRUE(lib.gate.waitHeld());
    // The thread is still held at this point, so a destructor that waited for it would stall until
    // the gate's own time limit.
    store.reset();
    lib.gate.release();
    // The temporary folder must not be removed while the thread may still write into it.
    ASSERT_TRUE(lib.gate.waitFinished());
    QCoreApplication::processEvents();   // whatever the task posted to the dead store is dropped

    // Both hands have to end up with the new picture and the new version although no store is left
    // to take in the result.
    for (const Hand& h : {lib.first, lib.second}) {
        EXPECT_EQ(onDisk(lib.path, h.id), (Hand{h.id, h.name, h.created, 5}));
        EXPECT_EQ(storedHeight(lib.path, h.id), 512);
    }
    // Searches the folders of the hands too, since a write that was cut short would leave its
    // temporary file beside the real one.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(lib.path))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}
