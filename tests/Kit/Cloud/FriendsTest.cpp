/*
 * Drives one friends model against a scripted backend and checks its getters, the calls it made
 * and the files in a temporary cache folder. A test queues answers or failures before the call
 * that uses them, or holds an operation and releases it later to fix the moment at which it ends.
 * Most tests start an account first, since loads and actions belong to the session that start
 * opens and stop closes. Work still running when a session closes must leave no trace in the next
 * one, even for the same account. Pictures follow a path of their own: version already shown, then
 * disk, then network.
 */
#include "Kit/Cloud/Friends.h"

#include "Kit/Background.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Cloud/PetSync.h"
#include "tests/Kit/Cloud/PngChunks.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Op = ScriptedBackend::Op;
using Case = CloudError::Case;
using Status = FriendEntry::Status;
namespace fs = std::filesystem;

namespace {

// The IDs contain hex letters on purpose: cache folders use the lower-case text and requests the
// upper-case one, and IDs made of digits alone could not show a mix-up.
const Uuid Me = *Uuid::parse(std::string_view("0A0A0A0A-0000-4000-8000-00000000000A"));
const Uuid B = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-0000000000BB"));
const Uuid C = *Uuid::parse(std::string_view("CCCCCCCC-0000-4000-8000-0000000000CC"));

const QString unknownName = QStringLiteral("Nobody has that username. Check the spelling?");

// The username is the same for everyone, so two entries with equal ID and status compare equal and
// tests can build the expected list afresh.
FriendEntry entry(const Uuid& id, Status status)
{
    return FriendEntry{id, QStringLiteral("someone"), status, std::nullopt};
}

QByteArray pngOf(int width, int height)
{
    return PngChunks::file(PngChunks::plain(width, height));
}

// The path comes from owner and pet ID, so photo(B) uses B for both. Two pets of one friend need
// different IDs, or they would share a path. Without a version the picture counts as unversioned,
// which has its own reload rule.
ServerPet photo(const Uuid& owner, std::optional<QString> version = std::nullopt, const Uuid& id = B)
{
    return ServerPet{id, ServerPet::Kind::photo, QStringLiteral("Tom"), Species::cat, true, PetSync::picturePath(owner, id), 0,
                     std::move(version)};
}

BoardRow avatarRow(const std::optional<QString>& path, ServerPet::Kind kind = ServerPet::Kind::photo, bool isMe = false)
{
    BoardRow row;
    // Random for each row, so two calls never give equal rows. A test that compares rows has to
    // keep the ones it handed to the backend.
    row.userID = Uuid::random();
    row.isMe = isMe;
    row.xp = 10;
    row.avatarKind = kind;
    row.avatarPath = path;
    return row;
}

struct FriendsTest : testing::Test {
    // Declaration order is construction order: cache needs the folder, and friends needs backend,
    // cache and clock. Destruction runs backwards, so the model goes before what it uses.
    QTemporaryDir dir;
    ManualClock clock{Date{5000}, 100};
    ScriptedBackend backend;
    FriendPictureCache cache{fs::path(dir.path().toStdString()) / "cache"};
    Friends friends{backend, cache, clock};

    // The ASSERT leaves only this helper; a task that does not finish is recorded as a failure and
    // the test carries on.
    static void run(QCoro::Task<> task)
    {
        const Started<> started(std::move(task));
        ASSERT_TRUE(started.waitDone());
    }
    // Signs in and loads the first friend list.
    void startWith(const std::vector<FriendEntry>& people, std::optional<Uuid> account = Me)
    {
        friends.start(account);
        backend.answer<Op::friends>(people);
        run(friends.refresh());
        ASSERT_TRUE(friends.loaded());
    }
    // Loads a friend's pets, each picture answered in turn.
    void loadPets(const Uuid& owner, std::vector<ServerPet> list, const std::vector<QByteArray>& pictures = {})
    {
        // The list is asked for first, then the pictures in the order given. Pass only as many as
        // should be downloaded: a pet already shown in its version needs none.
        backend.answer<Op::friendPets>(std::move(list));
        for (const QByteArray& picture : pictures)
            backend.answer<Op::downloadPicture>(picture);
        run(friends.loadPets(owner));
    }
    // Pass nullopt when the picture should need no download; nothing is queued then, and
    // downloads() shows whether a request went out after all.
    void loadPicture(ServerPet pet, std::optional<QByteArray> answer = pngOf(8, 6))
    {
        if (answer)
            backend.answer<Op::downloadPicture>(*answer);
        run(friends.loadPicture(std::move(pet)));
    }
    // Counts requests, not successes: a failed download adds one as well.
    [[nodiscard]] std::size_t downloads() const { return backend.calls(Op::downloadPicture).size(); }
    // Tests tell pictures apart by size, so the size stands for the picture here; nullopt means
    // nothing is shown for that path.
    [[nodiscard]] std::optional<QSize> shown(const QString& path) const
    {
        const auto it = friends.pictures().find(path);
        return it == friends.pictures().end() ? std::nullopt : std::optional(it->second.size());
    }
};

// ---- Adding by username ----

struct AddCase {
    const char* name;
    const char* typed;
    bool started;
    // With no value, no request may go out at all; the outcome below is then queued but not used.
    std::optional<std::string> sent;   // the name the request goes out with
    FriendRequestOutcome outcome;
    std::optional<QString> notice;
    std::optional<QString> error;
    // googletest finds this by argument-dependent lookup and prints the case name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
};

class FriendsAdd : public FriendsTest, public testing::WithParamInterface<AddCase> {};

TEST_P(FriendsAdd, NormalisesTheNameAndSaysWhatHappened)
{
    const AddCase& c = GetParam();
    if (c.started)
        startWith({});
    // Both messages start out filled, so a case can tell cleared from untouched.
    friends.setError(QStringLiteral("earlier"));
    friends.setNotice(QStringLiteral("earlier"));
    backend.answer<Op::sendFriendRequest>(c.outcome);
    const Started<bool> added(friends.add(QString::fromUtf8(c.typed)));
    ASSERT_TRUE(added.waitDone());
    // Here add returns true exactly in the cases where a request went out.
    EXPECT_EQ(added.value(), c.sent.has_value());
    const std::vector<ScriptedBackend::Call> calls = backend.calls(Op::sendFriendRequest);
    ASSERT_EQ(calls.size(), c.sent ? 1u : 0u);
    if (c.sent) {
        EXPECT_EQ(calls[0].arguments[0], *c.sent);
    }
    EXPECT_EQ(friends.notice(), c.notice);
    EXPECT_EQ(friends.error(), c.error);
    EXPECT_FALSE(friends.working());
}

// The first case is trimmed to "@Otto_B", loses its @ and becomes "otto_b". "@ mia" shows that
// space is trimmed again after the @. "@@mia" loses one @ only, and the "@mia" left over is no
// valid name. Input that comes down to nothing clears both messages and says nothing. An invalid
// name is reported without asking the backend, even while stopped, whereas a valid name while
// stopped leaves the earlier messages alone.
INSTANTIATE_TEST_SUITE_P(Cases, FriendsAdd, testing::Values(
    AddCase{"SpacesAtAndCapitals", " \t@Otto_B \n", true, "otto_b", FriendRequestOutcome::pending,
            QStringLiteral("Asked @otto_b. They'll show up here once they say yes."), std::nullopt},
    AddCase{"AlreadyAskedByThem", "@MIA", true, "mia", FriendRequestOutcome::accepted,
            QStringLiteral("You and @mia are friends now!"), std::nullopt},
    AddCase{"SpaceAfterTheAt", "@ mia", true, "mia", FriendRequestOutcome::pending,
            QStringLiteral("Asked @mia. They'll show up here once they say yes."), std::nullopt},
    AddCase{"Empty", "", true, std::nullopt, {}, std::nullopt, std::nullopt},
    AddCase{"OnlySpace", " \n ", true, std::nullopt, {}, std::nullopt, std::nullopt},
    AddCase{"LoneAt", " @ ", true, std::nullopt, {}, std::nullopt, std::nullopt},
    AddCase{"OneLetter", "x", true, std::nullopt, {}, std::nullopt, unknownName},
    AddCase{"OneLetterWhileStopped", "x", false, std::nullopt, {}, std::nullopt, unknownName},
    AddCase{"TwoAts", "@@mia", true, std::nullopt, {}, std::nullopt, unknownName},
    AddCase{"ValidWhileStopped", "mia", false, std::nullopt, {}, QStringLiteral("earlier"), QStringLiteral("earlier")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Actions ----

struct ActionCase {
    const char* name;
    Op op;
    // Takes the model as an argument, because the table is built before a fixture exists.
    std::function<QCoro::Task<>(Friends&)> act;
    bool reloadsBoards;
    std::optional<QString> notice;
    friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }
};

// Turns add's Task<bool> into the Task<> that ActionCase::act returns. The task is taken by value
// so that it lives in this coroutine's frame while it is awaited.
QCoro::Task<> dropped(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

class FriendsAction : public FriendsTest, public testing::WithParamInterface<ActionCase> {
protected:
    void SetUp() override
    {
        startWith({entry(B, Status::incoming)});
        // A board has to be loaded beforehand, since only loaded boards can be reloaded.
        backend.answer<Op::leaderboard>({avatarRow(std::nullopt)});
        run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
        // Forgets the calls made during setup, so that a leaderboard call seen later is a reload.
        backend.clearCalls();
    }
};

TEST_P(FriendsAction, RefreshesAndReloadsTheBoardsOnlyAfterSomeSuccesses)
{
    const ActionCase& c = GetParam();
    // Setup listed B as incoming, so finding B as a friend afterwards proves that the action
    // fetched the list again.
    backend.answer<Op::friends>({entry(B, Status::friends)});
    run(c.act(friends));
    EXPECT_EQ(backend.calls(c.op).size(), 1u);
    EXPECT_EQ(friends.people(), std::vector{entry(B, Status::friends)});
    // The list changes in the same way in each case, yet Decline, Unblock and Report expect no
    // reload. After an action it is the kind of action that decides, not a comparison of lists as
    // in poll.
    EXPECT_EQ(backend.calls(Op::leaderboard).size(), c.reloadsBoards ? 1u : 0u);
    EXPECT_EQ(friends.notice(), c.notice);
    EXPECT_FALSE(friends.error());
    EXPECT_FALSE(friends.working());
}

TEST_P(FriendsAction, AFailureShowsItsMessageAndStillRefreshes)
{
    const ActionCase& c = GetParam();
    backend.fail(c.op, CloudError(Case::tooManyRequests));
    // A status that setup did not use: it can only show up if the refresh also runs after a
    // failure.
    backend.answer<Op::friends>({entry(B, Status::blocked)});
    friends.setNotice(QStringLiteral("earlier"));
    run(c.act(friends));
    // The refresh that follows succeeds and must not wipe the action's message.
    EXPECT_EQ(friends.error(), CloudError(Case::tooManyRequests).message());
    EXPECT_FALSE(friends.notice());
    EXPECT_EQ(friends.blocked(), std::vector{entry(B, Status::blocked)});
    EXPECT_TRUE(backend.calls(Op::leaderboard).empty());
    EXPECT_FALSE(friends.working());
}

// Add normalises its text, but Report puts it into the notice as typed: " Some@One " keeps its
// spaces, which gives "@ Some@One ." with a gap on both sides.
INSTANTIATE_TEST_SUITE_P(Cases, FriendsAction, testing::Values(
    ActionCase{"Add", Op::sendFriendRequest, [](Friends& f) { return dropped(f.add(QStringLiteral("mia"))); }, true,
               QStringLiteral("Asked @mia. They'll show up here once they say yes.")},
    ActionCase{"Accept", Op::respondToFriendRequest, [](Friends& f) { return f.accept(B); }, true, std::nullopt},
    ActionCase{"Decline", Op::respondToFriendRequest, [](Friends& f) { return f.decline(B); }, false, std::nullopt},
    ActionCase{"Remove", Op::removeFriend, [](Friends& f) { return f.remove(B); }, true, std::nullopt},
    ActionCase{"Block", Op::block, [](Friends& f) { return f.block(B); }, true, std::nullopt},
    ActionCase{"Unblock", Op::unblock, [](Friends& f) { return f.unblock(B); }, false, std::nullopt},
    ActionCase{"Report", Op::reportUsername, [](Friends& f) { return f.report(QStringLiteral(" Some@One ")); }, false,
               QStringLiteral("Thanks. We'll take a look at @ Some@One .")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendsTest, ActionsSendTheirArgumentsAsGiven)
{
    startWith({});
    run(friends.accept(B));
    run(friends.decline(C));
    run(friends.report(QStringLiteral(" Some@One ")));
    // Accept and decline are the same request and differ only in the boolean.
    EXPECT_EQ(backend.calls(Op::respondToFriendRequest)[0].arguments, (nlohmann::ordered_json{B.upperString(), true}));
    EXPECT_EQ(backend.calls(Op::respondToFriendRequest)[1].arguments, (nlohmann::ordered_json{C.upperString(), false}));
    EXPECT_EQ(backend.calls(Op::reportUsername)[0].arguments[0], " Some@One ");
}

TEST_F(FriendsTest, AnActionFinishingAfterStopLeavesTheStoppedState)
{
    startWith({});
    backend.hold(Op::sendFriendRequest);
    backend.hold(Op::block);
    const Started<bool> added(friends.add(QStringLiteral("mia")));
    const Started<> blocked(friends.block(B));
    EXPECT_TRUE(friends.working());
    friends.stop();
    // Restarting with the same account is the hard case: comparing account IDs would not tell the
    // old session's work from the new one's.
    friends.start(Me);
    backend.clearCalls();
    // One late success and one late failure, so that both the notice and the error path are tried.
    // add returns false although the backend accepted, because its session is over.
    backend.release<Op::sendFriendRequest>(FriendRequestOutcome::accepted);
    backend.releaseFailing(Op::block, CloudError(Case::offline));
    ASSERT_TRUE(added.waitDone());
    ASSERT_TRUE(blocked.waitDone());
    EXPECT_EQ(added.value(), false);
    EXPECT_FALSE(friends.notice());
    EXPECT_FALSE(friends.error());
    EXPECT_FALSE(friends.working());
    // The record was cleared after the restart, so a refresh started by the old actions would show
    // up here.
    EXPECT_TRUE(backend.calls().empty());

    friends.stop();
    const Started<> whileStopped(friends.block(B));
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(FriendsTest, TheFirstActionToFinishClearsWorking)
{
    startWith({});
    backend.hold(Op::block);
    const Started<> slow(friends.block(B));
    // working is a flag and not a count: unblock ends first and clears it while block is still
    // waiting for its answer.
    run(friends.unblock(C));
    EXPECT_FALSE(friends.working());
    EXPECT_FALSE(slow.done());
    backend.release<Op::block>({});
    ASSERT_TRUE(slow.waitDone());
}

// ---- The friend list ----

TEST_F(FriendsTest, ARefreshFailureShowsOnlyBeforeTheFirstLoad)
{
    friends.start(Me);
    backend.fail(Op::friends, CloudError(Case::offline));
    run(friends.refresh());
    // With no list to show yet, the failure is all the user can be told. Once a list has loaded, a
    // failed refresh stays silent and the old list remains.
    EXPECT_EQ(friends.error(), CloudError(Case::offline).message());
    EXPECT_FALSE(friends.loaded());

    const std::vector people{entry(B, Status::friends), entry(C, Status::outgoing)};
    backend.answer<Op::friends>(people);
    run(friends.refresh());
    EXPECT_TRUE(friends.loaded());
    EXPECT_EQ(friends.error(), CloudError(Case::offline).message());   // a load does not clear it
    // Cleared by hand, or the next check would find the first failure's message and not a new one.
    friends.setError(std::nullopt);
    backend.fail(Op::friends, CloudError(Case::server));
    run(friends.refresh());
    EXPECT_FALSE(friends.error());
    EXPECT_EQ(friends.people(), people);
    // The lists by status are picked out of people, so they too survive the failed refresh.
    EXPECT_EQ(friends.friends(), std::vector{entry(B, Status::friends)});
    EXPECT_EQ(friends.outgoing(), std::vector{entry(C, Status::outgoing)});
    EXPECT_TRUE(friends.incoming().empty());
}

TEST_F(FriendsTest, StartTwiceKeepsTheFirstAccountAndStopEmptiesEverything)
{
    Friends fresh{backend, cache, clock};
    // Stopping a model that was never started must be harmless.
    fresh.stop();
    EXPECT_FALSE(fresh.signedIn());

    startWith({entry(B, Status::friends)});
    // A second start without a stop in between is ignored, even for another account.
    friends.start(C);
    EXPECT_EQ(friends.account(), Me);
    loadPets(B, {photo(B, "v1")}, {pngOf(4, 4)});
    friends.setError(QStringLiteral("x"));
    // Checked before the stop, so that the missing folder afterwards means it was deleted and not
    // that it never existed.
    ASSERT_TRUE(fs::exists(cache.root() / Me.lowerString()));
    friends.stop();
    EXPECT_FALSE(fs::exists(cache.root() / Me.lowerString()));
    EXPECT_TRUE(friends.people().empty());
    EXPECT_TRUE(friends.pets().empty());
    EXPECT_TRUE(friends.pictures().empty());
    EXPECT_FALSE(friends.error());
    EXPECT_FALSE(friends.loaded());
    EXPECT_FALSE(friends.account());
    // The version shown went with it: a new start loads the picture again.
    startWith({entry(B, Status::friends)});
    loadPicture(photo(B, "v1"));
    // One download before the stop and one after it, for the same version: neither the remembered
    // version nor the file on disk outlived the session.
    EXPECT_EQ(downloads(), 2u);
}

TEST_F(FriendsTest, ARefreshDropsWhatBelongsToFormerFriends)
{
    const Uuid petOfC = Uuid::random();
    startWith({entry(B, Status::friends), entry(C, Status::friends)});
    // B's picture under an upper-case owner text still counts as B's.
    ServerPet upperCase = photo(B, "v1");
    upperCase.imagePath = B.upper() + u'/' + B.lower() + QStringLiteral(".png");
    loadPets(B, {upperCase}, {pngOf(4, 4)});
    loadPets(C, {photo(C, "v1", petOfC)}, {pngOf(4, 4)});
    ASSERT_EQ(friends.pictures().size(), 2u);
    ASSERT_TRUE(fs::exists(cache.root() / Me.lowerString() / C.lowerString()));

    // C stays on the list but only as a request. Pets and pictures are kept for friends alone, so
    // this counts as leaving.
    backend.answer<Op::friends>({entry(B, Status::friends), entry(C, Status::incoming)});
    run(friends.refresh());
    EXPECT_EQ(friends.pets().size(), 1u);
    EXPECT_TRUE(friends.pets().contains(B));
    EXPECT_TRUE(shown(*upperCase.imagePath));
    EXPECT_FALSE(shown(*photo(C, "v1", petOfC).imagePath));
    EXPECT_TRUE(fs::exists(cache.root() / Me.lowerString() / B.lowerString()));
    // The cache is laid out as account, then owner, so a former friend's pictures go as one folder
    // while B's stay.
    EXPECT_FALSE(fs::exists(cache.root() / Me.lowerString() / C.lowerString()));
    // Its version went too, so the same version loads again.
    loadPicture(photo(C, "v1", petOfC));
    // One for B, one for C, and one more for C after the drop.
    EXPECT_EQ(downloads(), 3u);
}

TEST_F(FriendsTest, PollReloadsTheBoardsOnlyWhenTheFriendsChanged)
{
    friends.start(Me);
    // Two loaded boards, so a reload shows as 2 leaderboard calls and no reload as 0.
    run(friends.loadBoard(Board::topPet, BoardScope::global));
    run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    // Clears the record first, so each result counts the calls of its own poll only.
    const auto pollWith = [&](const std::vector<FriendEntry>& people) {
        backend.clearCalls();
        backend.answer<Op::friends>(people);
        run(friends.poll());
        return backend.calls(Op::leaderboard).size();
    };
    EXPECT_EQ(pollWith({entry(B, Status::friends)}), 0u);   // the first load
    // A request from C leaves the set of friends at B, so nothing reloads. The next poll makes it
    // B and C, and the one after that C alone; a friend gained and a friend lost both reload.
    EXPECT_EQ(pollWith({entry(B, Status::friends), entry(C, Status::incoming)}), 0u);
    EXPECT_EQ(pollWith({entry(B, Status::friends), entry(C, Status::friends)}), 2u);
    EXPECT_EQ(pollWith({entry(C, Status::friends)}), 2u);
    friends.stop();
    EXPECT_EQ(pollWith({}), 0u);
    EXPECT_TRUE(backend.calls().empty());
}

// ---- Leaderboards ----

TEST_F(FriendsTest, RowsAreNoneUntilLoadedAndAFailedReloadKeepsThem)
{
    friends.start(Me);
    // No value means never loaded. An empty vector, as after the first successful load below,
    // means loaded with nobody on it, so callers must keep the two apart.
    EXPECT_FALSE(friends.rows(Board::weeklyXP, BoardScope::friends));
    backend.fail(Op::leaderboard, CloudError(Case::offline));
    run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    EXPECT_EQ(friends.error(), CloudError(Case::offline).message());
    EXPECT_FALSE(friends.rows(Board::weeklyXP, BoardScope::friends));

    backend.answer<Op::leaderboard>({});
    run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    EXPECT_EQ(friends.rows(Board::weeklyXP, BoardScope::friends), std::vector<BoardRow>{});
    // Kept in a variable because avatarRow gives random IDs; rows built anew would not compare
    // equal.
    const std::vector rows{avatarRow(std::nullopt)};
    backend.answer<Op::leaderboard>(rows);
    run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    friends.setError(std::nullopt);
    backend.fail(Op::leaderboard, CloudError(Case::server));
    run(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    EXPECT_FALSE(friends.error());
    EXPECT_EQ(friends.rows(Board::weeklyXP, BoardScope::friends), rows);
    // Boards are kept by kind and scope together: loading the friends scope leaves the global one
    // unloaded.
    EXPECT_FALSE(friends.rows(Board::weeklyXP, BoardScope::global));
    EXPECT_EQ(backend.calls(Op::leaderboard).back().arguments, (nlohmann::ordered_json{"weekly_xp", "friends", 50}));

    friends.stop();
    EXPECT_FALSE(friends.rows(Board::weeklyXP, BoardScope::friends));
}

TEST_F(FriendsTest, OnlyOthersPhotoAvatarsWithAPathLoad)
{
    friends.start(Me);
    const QString own = PetSync::picturePath(Me, B), builtIn = PetSync::picturePath(C, C), other = PetSync::picturePath(B, B);
    // The first three rows each miss one condition: the user's own row, a default pet that does
    // have a path, and a photo without a path. Only the fourth may reach the network.
    backend.answer<Op::leaderboard>({avatarRow(own, ServerPet::Kind::photo, true), avatarRow(builtIn, ServerPet::Kind::defaultPet),
                                     avatarRow(std::nullopt), avatarRow(other)});
    backend.answer<Op::downloadPicture>(pngOf(640, 320));
    run(friends.loadBoard(Board::topPet, BoardScope::global));
    ASSERT_EQ(downloads(), 1u);
    EXPECT_EQ(backend.calls(Op::downloadPicture)[0].arguments[0], other.toStdString());
    // Scaled with its proportions kept: 640x320 is halved to 320x160.
    EXPECT_EQ(shown(other), QSize(320, 160));   // the thumbnail size
}

TEST_F(FriendsTest, APathBeingLoadedIsNotLoadedTwice)
{
    startWith({entry(B, Status::friends)});
    const QString path = PetSync::picturePath(B, B);
    // The held download keeps the path marked as loading while two rows and a pet list ask for it.
    // Those three wishes must make one request.
    backend.hold(Op::downloadPicture);
    backend.answer<Op::leaderboard>({avatarRow(path), avatarRow(path)});
    const Started<> board(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    backend.answer<Op::friendPets>({photo(B)});
    const Started<> pets(friends.loadPets(B));
    EXPECT_EQ(downloads(), 1u);
    // Whoever finds the path already loading skips it and finishes; only the board that began the
    // download waits.
    EXPECT_TRUE(pets.waitDone());   // it did not wait for the other's download
    EXPECT_FALSE(board.done());
    backend.release<Op::downloadPicture>(pngOf(4, 4));
    ASSERT_TRUE(board.waitDone());
    EXPECT_TRUE(shown(path));
}

// ---- Friends' pets ----

TEST_F(FriendsTest, PetsOfSomeoneNoLongerAFriendGoAndTheListCatchesUp)
{
    startWith({entry(B, Status::friends)});
    loadPets(B, {photo(B)}, {pngOf(4, 4)});
    // This failure is taken as news rather than as an error: the pets are dropped and the friend
    // list is fetched again. The empty list queued next then takes the picture away too.
    backend.fail(Op::friendPets, CloudError(Case::notFriends));
    backend.answer<Op::friends>({});
    run(friends.loadPets(B));
    EXPECT_FALSE(friends.pets().contains(B));
    EXPECT_TRUE(friends.people().empty());
    EXPECT_TRUE(friends.pictures().empty());
    EXPECT_FALSE(friends.error());
}

TEST_F(FriendsTest, APetListFailureShowsOnlyBeforeThatFriendsFirstLoad)
{
    startWith({entry(B, Status::friends)});
    backend.fail(Op::friendPets, CloudError(Case::offline));
    run(friends.loadPets(B));
    EXPECT_EQ(friends.error(), CloudError(Case::offline).message());
    // The first-load rule holds for each friend's pets separately. After this success B has a list
    // to keep, so the next failure is silent.
    loadPets(B, {photo(B)}, {pngOf(4, 4)});
    friends.setError(std::nullopt);
    backend.fail(Op::friendPets, CloudError(Case::server));
    run(friends.loadPets(B));
    EXPECT_FALSE(friends.error());
    EXPECT_EQ(friends.pets().at(B), std::vector{photo(B)});
}

TEST_F(FriendsTest, LoadingPetsPrunesTheFriendsCachedPictures)
{
    startWith({entry(B, Status::friends)});
    const Uuid gone = Uuid::random();
    // Same version but different pet IDs, hence two paths and two cached files.
    loadPets(B, {photo(B, "v1"), photo(B, "v1", gone)}, {pngOf(4, 4), pngOf(4, 4)});
    ASSERT_TRUE(cache.file(Me, *photo(B, "v1", gone).imagePath, "v1"));
    ASSERT_TRUE(fs::exists(*cache.file(Me, *photo(B, "v1", gone).imagePath, "v1")));
    // The new list lacks the second pet, so its file goes. No picture is queued, because the
    // remaining pet is already shown in v1 and the count stays at 2.
    loadPets(B, {photo(B, "v1")});
    // file() gives the path a version would have, whether or not the file is there, so existence
    // is checked separately.
    EXPECT_FALSE(fs::exists(*cache.file(Me, *photo(B, "v1", gone).imagePath, "v1")));
    EXPECT_TRUE(fs::exists(*cache.file(Me, *photo(B, "v1").imagePath, "v1")));
    EXPECT_EQ(downloads(), 2u);
}

// ---- Pictures ----

TEST_F(FriendsTest, AVersionComesFromTheDiskBeforeTheNetworkAndIsCachedOnce)
{
    startWith({entry(B, Status::friends)});
    const QString path = *photo(B).imagePath;
    loadPicture(photo(B, "v1"), pngOf(8, 6));
    EXPECT_EQ(downloads(), 1u);
    ASSERT_TRUE(fs::exists(*cache.file(Me, path, "v1")));
    loadPicture(photo(B, "v1"), std::nullopt);   // shown in that version already
    EXPECT_EQ(downloads(), 1u);

    // 5x5 differs from the sizes the backend sends, so the size shown tells disk from network.
    QImage onDisk(5, 5, QImage::Format_ARGB32);
    onDisk.fill(Qt::blue);
    cache.store(onDisk, Me, path, QStringLiteral("v2"));
    loadPicture(photo(B, "v2"), std::nullopt);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(shown(path), QSize(5, 5));

    loadPicture(photo(B, "v3"), pngOf(7, 7));
    EXPECT_EQ(downloads(), 2u);
    EXPECT_EQ(shown(path), QSize(7, 7));
    EXPECT_TRUE(fs::exists(*cache.file(Me, path, "v3")));
    // Storing v3 replaced the file of v2: older versions of a path do not pile up.
    EXPECT_FALSE(fs::exists(*cache.file(Me, path, "v2")));
}

TEST_F(FriendsTest, RefusedDataHidesThePictureAndItsVersionIsNotTriedAgain)
{
    startWith({entry(B, Status::friends)});
    const QString path = *photo(B).imagePath;
    loadPicture(photo(B, "v1"));
    ASSERT_TRUE(shown(path));
    loadPicture(photo(B, "v2"), QByteArray("not a picture"));
    // The old v1 picture is hidden too, since it is no longer the pet's current one.
    EXPECT_FALSE(shown(path));
    loadPicture(photo(B, "v2"), std::nullopt);
    // One download for v1 and one for v2. The refused version is remembered, so asking for v2
    // again sends nothing.
    EXPECT_EQ(downloads(), 2u);
    EXPECT_FALSE(cache.file(Me, path, "v2") && fs::exists(*cache.file(Me, path, "v2")));
}

TEST_F(FriendsTest, AFailedDownloadRecordsNothing)
{
    startWith({entry(B, Status::friends)});
    // Unlike refused data, a failed download says nothing about the picture. The version is not
    // recorded and the next call tries again, which makes two requests in all.
    backend.fail(Op::downloadPicture, CloudError(Case::offline));
    run(friends.loadPicture(photo(B, "v1")));
    EXPECT_FALSE(friends.error());
    loadPicture(photo(B, "v1"));
    EXPECT_EQ(downloads(), 2u);
    EXPECT_TRUE(shown(*photo(B).imagePath));
}

TEST_F(FriendsTest, AnUnversionedPictureLoadsAtMostEvery900Seconds)
{
    startWith({entry(B, Status::friends)});
    loadPicture(photo(B), QByteArray("refused too"));
    // The wait applies after refused data as well. At 899 seconds the call is still skipped; one
    // more second makes 900 and it loads.
    clock.advance(899);
    loadPicture(photo(B), std::nullopt);
    EXPECT_EQ(downloads(), 1u);
    clock.advance(1);
    loadPicture(photo(B), pngOf(4, 4));
    EXPECT_EQ(downloads(), 2u);
    EXPECT_TRUE(shown(*photo(B).imagePath));
    EXPECT_FALSE(fs::exists(cache.root()));   // never cached
}

struct NoDiskCase {
    const char* name;
    // The disk needs both a cache and an account; each case takes one of them away.
    bool withCache;
    bool withAccount;
    friend void PrintTo(const NoDiskCase& c, std::ostream* os) { *os << c.name; }
};

class FriendsWithoutDisk : public FriendsTest, public testing::WithParamInterface<NoDiskCase> {};

TEST_P(FriendsWithoutDisk, PicturesComeOnlyFromTheNetwork)
{
    const QString path = *photo(B).imagePath;
    QImage onDisk(5, 5, QImage::Format_ARGB32);
    onDisk.fill(Qt::blue);
    // Planted where a model with both cache and account would find it, so showing 5x5 would mean
    // that the disk was read.
    cache.store(onDisk, Me, path, QStringLiteral("v1"));
    const fs::path before = *cache.file(Me, path, "v1");

    // A separate model, as the fixture's own always has a cache. It shares the backend, so
    // downloads() counts its requests.
    Friends model{backend, GetParam().withCache ? std::optional(cache) : std::nullopt, clock};
    model.start(GetParam().withAccount ? std::optional(Me) : std::nullopt);
    backend.answer<Op::downloadPicture>(pngOf(8, 6));
    run(model.loadPicture(photo(B, "v1")));
    EXPECT_EQ(downloads(), 1u);
    ASSERT_TRUE(model.pictures().contains(path));
    EXPECT_EQ(model.pictures().at(path).size(), QSize(8, 6));
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(cache.root()))
        files += item.is_regular_file();
    // The one file is the planted one: the model added nothing to the disk.
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(fs::exists(before));
}

INSTANTIATE_TEST_SUITE_P(Cases, FriendsWithoutDisk, testing::Values(
    NoDiskCase{"NoCache", false, true}, NoDiskCase{"NoAccount", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Work that ends after a stop ----

TEST_F(FriendsTest, LoadsFinishingAfterStopChangeNothing)
{
    startWith({entry(B, Status::friends)});
    for (const Op op : {Op::friends, Op::leaderboard, Op::friendPets, Op::downloadPicture})
        backend.hold(op);
    const Started<> refreshed(friends.refresh());
    const Started<> board(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    const Started<> pets(friends.loadPets(B));
    const Started<> picture(friends.loadPicture(photo(B)));
    friends.stop();
    // The same account again, so the late results cannot be turned away just because the account
    // differs.
    friends.start(Me);
    backend.release<Op::friends>({entry(B, Status::friends)});
    // The late row carries a picture path, so a board wrongly accepted would also set off a
    // download.
    backend.release<Op::leaderboard>({avatarRow(PetSync::picturePath(B, B))});
    backend.releaseFailing(Op::friendPets, CloudError(Case::offline));
    backend.release<Op::downloadPicture>(pngOf(4, 4));
    for (const Started<>* task : {&refreshed, &board, &pets, &picture})
        ASSERT_TRUE(task->waitDone());
    EXPECT_FALSE(friends.loaded());
    EXPECT_TRUE(friends.people().empty());
    EXPECT_TRUE(friends.boards().empty());
    EXPECT_TRUE(friends.pictures().empty());
    EXPECT_FALSE(friends.error());
    // Nor is the path left marked as loading.
    loadPicture(photo(B));
    // The clock has not moved, so this unversioned picture loads only if the late download did not
    // record its time either.
    EXPECT_TRUE(shown(*photo(B).imagePath));
}

TEST_F(FriendsTest, ACacheWriteFinishingAfterSignOutTakesItsFileBack)
{
    startWith({entry(B, Status::friends)});
    // Once the picture shows, its cache write is queued next: hold every thread until the sign-out.
    QSemaphore gate;
    std::vector<QCoro::Task<>> holds;
    // Blocks the pool from inside the signal, that is, after the picture is in the map and before
    // its cache write can get a thread.
    QObject::connect(&friends, &Friends::picturesChanged, &friends, [&] {
        // An emission with an empty map must add no more blocking jobs, as the gate is opened for
        // one job on each thread only.
        if (friends.pictures().empty())
            return;
        // One job for each thread the pool may use; with a single thread left free, the write
        // could finish before the stop and the test would prove nothing.
        for (int i = 0; i < friends.pool().maxThreadCount(); ++i)
            holds.push_back(Background::run(friends.pool(), [&gate] { gate.acquire(); }));
    });
    backend.answer<Op::friendPets>({photo(B, "v1")});
    backend.answer<Op::downloadPicture>(pngOf(4, 4));
    const Started<> pets(friends.loadPets(B));
    ASSERT_TRUE(waitUntil([&] { return !friends.pictures().empty(); }, 2000));
    // Removes the account's folder while the write is still in the queue. Only then may the write
    // run, and it would bring the folder back if it did not clean up after itself.
    friends.stop();
    gate.release(friends.pool().maxThreadCount());
    ASSERT_TRUE(pets.waitDone());
    // Waits until the pool is idle, so the check below sees the final state of the disk and no job
    // still uses the gate when it is destroyed.
    friends.pool().waitForDone();
    EXPECT_FALSE(fs::exists(cache.root() / Me.lowerString()));
}

}   // namespace
