/*
 * Checks a backend that plays a signed-in account with sample friends, pets and leaderboards and
 * answers the remaining operations as offline. The fixture stores a session and builds the backend
 * on a manual clock, so that times can be compared exactly. Two helpers take the task of a call
 * and insist that it is unfinished until the event loop has turned; one then hands back the value,
 * the other expects the offline error. The tests go through the lists and boards row by row and
 * check which names and identities stay the same between calls and which are new.
 */
#include "App/Demo/SignedInBackend.h"

#include "Kit/Clock.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Pet/DefaultPet.h"
#include "tests/Kit/Cloud/Started.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

using DemoRenderer::SignedInBackend;

const Uuid owner = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
constexpr Date now{800'000'000};

class SignedInBackendTest : public testing::Test {
protected:
    SignedInBackendTest() { backend.setSavedSession(CloudSession{owner, QStringLiteral("you@example.com")}); }

    // The task's value, which must arrive only once the event loop has turned.
    template <class T>
    T answer(QCoro::Task<T> task)
    {
        const Started<T> started(std::move(task));
        // An answer given at once would hide mistakes in callers that must cope with waiting, so
        // finishing early counts as a failure.
        EXPECT_FALSE(started.done()) << "answered before a turn of the event loop";
        EXPECT_TRUE(started.waitDone());
        EXPECT_EQ(started.error(), std::nullopt);
        // If the task failed, the checks above have already recorded it. The empty value lets the
        // test go on without reading a result that isn't there.
        return started.value().value_or(T{});
    }
    template <class T>
    void expectOffline(QCoro::Task<T> task)
    {
        const Started<T> started(std::move(task));
        EXPECT_FALSE(started.done()) << "failed before a turn of the event loop";
        EXPECT_TRUE(started.waitDone());
        EXPECT_EQ(started.error(), CloudError(CloudError::Case::offline));
    }
    // The same 5 is passed for every board, yet the tests below get 2, 3 or 14 rows, so it does
    // not set the length of these sample lists.
    std::vector<BoardRow> board(Board b, BoardScope scope) { return answer(backend.leaderboard(b, scope, 5)); }

    // Declared before the backend, which is built from it, so that it is made first and destroyed
    // last.
    ManualClock clock{now};
    SignedInBackend backend{clock};
};

// The fields of a board row that can be written out as a table; the identities of users and pets
// differ per backend or call and are checked apart.
struct Rank {
    std::int64_t rank;
    QString username;
    bool isMe;
    std::int64_t xp;
    std::optional<std::int64_t> level;
    friend bool operator==(const Rank&, const Rank&) = default;
};

std::vector<Rank> ranks(const std::vector<BoardRow>& rows)
{
    std::vector<Rank> out;
    // A missing rank turns into 0 and a missing name into an empty one. No expected row has
    // either, so a gap shows up as a mismatch.
    for (const BoardRow& r : rows)
        out.push_back({r.rank.value_or(0), r.username.value_or(QString()), r.isMe, r.xp, r.level});
    return out;
}

QString name(std::string_view s)
{
    // The size is passed along because a string view need not end in a zero byte.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}   // namespace

TEST_F(SignedInBackendTest, ListsTwoFriendsTwoRequestsAndABlockedUserInOrder)
{
    using Status = FriendEntry::Status;
    const std::vector<FriendEntry> list = answer(backend.friends());
    ASSERT_EQ(list.size(), 5U);
    // The number is how far the entry's time lies before the clock's. The clock stands still, so
    // the difference is exact.
    const std::vector<std::pair<Status, double>> expected{
        {Status::friends, 1'036'800}, {Status::friends, 259'200}, {Status::incoming, 3'600},
        {Status::outgoing, 172'800}, {Status::blocked, 1'728'000}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].status, expected[i].first) << i;
        EXPECT_EQ(list[i].since, now - expected[i].second) << i;
    }
    EXPECT_EQ(list[0].userID, backend.firstFriend());
    EXPECT_EQ(list[1].userID, backend.secondFriend());
    EXPECT_NE(backend.firstFriend(), backend.secondFriend());
    // The strangers' identities are new at every call; the friends' stay.
    const std::vector<FriendEntry> again = answer(backend.friends());
    EXPECT_EQ(again[0].userID, list[0].userID);
    EXPECT_NE(again[2].userID, list[2].userID);
}

TEST_F(SignedInBackendTest, UsesEighteenValidDistinctSampleUsernamesTheSameEverywhere)
{
    std::set<QString> names;
    // The assertion leaves only this lambda, not the test: a missing name is recorded as a failure
    // and the collecting goes on.
    const auto collect = [&names](const std::optional<QString>& username) {
        ASSERT_TRUE(username.has_value());
        // The owner shows up on boards too but is not one of the samples, so it is kept out of the
        // count.
        if (*username != name(SignedInBackend::ownName))
            names.insert(*username);
    };
    for (const FriendEntry& f : answer(backend.friends()))
        collect(f.username);
    for (const Board b : {Board::weeklyXP, Board::topPet})
        for (const BoardScope s : {BoardScope::friends, BoardScope::global})
            for (const BoardRow& r : board(b, s))
                collect(r.username);
    // Five names come from the friends list and 13 from the global weekly board. The other boards
    // use names out of these again, and the set drops the repeats.
    EXPECT_EQ(names.size(), 18U);
    for (const QString& n : names)
        EXPECT_TRUE(Account::isValidUsername(n)) << n.toStdString();

    // The friends and the top stranger keep their names from board to board.
    EXPECT_EQ(board(Board::weeklyXP, BoardScope::friends)[0].username, name(SignedInBackend::Names::firstFriend));
    EXPECT_EQ(board(Board::topPet, BoardScope::global)[1].username, name(SignedInBackend::Names::firstFriend));
    EXPECT_EQ(board(Board::weeklyXP, BoardScope::global)[0].username, board(Board::topPet, BoardScope::global)[0].username);
}

TEST_F(SignedInBackendTest, FriendsBoardsPutTheOwnerSecond)
{
    const QString you = name(SignedInBackend::ownName);
    const QString first = name(SignedInBackend::Names::firstFriend), second = name(SignedInBackend::Names::secondFriend);
    const std::vector<BoardRow> weekly = board(Board::weeklyXP, BoardScope::friends);
    // The empty braces are an absent level: weekly rows have none, while the rows for pets further
    // down do.
    EXPECT_EQ(ranks(weekly), (std::vector<Rank>{{1, first, false, 2410, {}}, {2, you, true, 1200, {}}, {3, second, false, 880, {}}}));
    EXPECT_EQ(weekly[0].userID, backend.firstFriend());
    EXPECT_EQ(weekly[1].userID, owner);
    EXPECT_EQ(weekly[2].userID, backend.secondFriend());
    // Each of these is optional and counts as true when set, so a single value that is present
    // fails the check.
    EXPECT_FALSE(weekly[0].petID || weekly[0].petName || weekly[0].avatarKind || weekly[0].avatarPath);

    const std::vector<BoardRow> pets = board(Board::topPet, BoardScope::friends);
    EXPECT_EQ(ranks(pets), (std::vector<Rank>{{1, first, false, 12100, 12}, {2, you, true, 2500, 6}, {3, second, false, 900, 4}}));
    EXPECT_EQ(pets[1].userID, owner);
    std::vector<QString> petNames;
    for (const BoardRow& r : pets) {
        EXPECT_TRUE(r.petID.has_value());
        EXPECT_FALSE(r.avatarKind || r.avatarSpecies || r.avatarPath || r.avatarVersion);
        petNames.push_back(r.petName.value_or(QString()));
    }
    EXPECT_EQ(petNames, (std::vector<QString>{"Biscuit", "Dedur", "Pudding"}));
}

TEST_F(SignedInBackendTest, GlobalBoardsRankStrangersAndTheOwnerFarBelow)
{
    const std::vector<BoardRow> weekly = board(Board::weeklyXP, BoardScope::global);
    ASSERT_EQ(weekly.size(), 14U);
    for (std::int64_t rank = 1; rank <= 13; ++rank) {
        const BoardRow& r = weekly[std::size_t(rank - 1)];
        EXPECT_EQ(r.rank, rank);
        // The XP falls by 640 from one rank to the next, so rank 13 has 9800 less 12 times 640,
        // which is 2120.
        EXPECT_EQ(r.xp, 9800 - 640 * (rank - 1));
        EXPECT_FALSE(r.isMe || r.userID || r.level || r.petID || r.petName);
    }
    EXPECT_EQ(weekly[12].xp, 2120);
    EXPECT_EQ(weekly[0].username, name(SignedInBackend::Names::topStranger));
    // The owner's row follows directly after rank 13 in the list although its rank is 37, so
    // position and rank must not be taken for the same thing.
    EXPECT_EQ(ranks({weekly[13]}), (std::vector<Rank>{{37, name(SignedInBackend::ownName), true, 1200, {}}}));
    EXPECT_EQ(weekly[13].userID, owner);

    const std::vector<BoardRow> pets = board(Board::topPet, BoardScope::global);
    EXPECT_EQ(ranks(pets), (std::vector<Rank>{{1, name(SignedInBackend::Names::topStranger), false, 90000, 30},
                                              {2, name(SignedInBackend::Names::firstFriend), false, 12100, 12}}));
    for (const BoardRow& r : pets)
        EXPECT_FALSE(r.userID || r.petID || r.petName);
}

TEST_F(SignedInBackendTest, WithoutASessionTheOwnRowsHaveNoUser)
{
    // Replaces the session that the fixture stored. The own row is still marked as such, but its
    // identity comes from the session and is gone with it.
    backend.setSavedSession(std::nullopt);
    const std::vector<BoardRow> rows = board(Board::weeklyXP, BoardScope::global);
    EXPECT_TRUE(rows.back().isMe);
    EXPECT_EQ(rows.back().userID, std::nullopt);
}

TEST_F(SignedInBackendTest, AFriendHasThreePetsStoredUnderItsLowerCaseID)
{
    const Uuid friendID = backend.secondFriend();
    const std::vector<ServerPet> pets = answer(backend.friendPets(friendID));
    ASSERT_EQ(pets.size(), 3U);
    const QString folder = friendID.lower();
    // The pets' identities are taken from the answer itself because each call makes new ones, as
    // the last check shows. Everything else is fixed, down to the built-in pet having no stored
    // picture.
    EXPECT_EQ(pets[0], (ServerPet{pets[0].id, ServerPet::Kind::photo, "Biscuit", Species::cat, true, folder + "/biscuit.png", 12100}));
    EXPECT_EQ(pets[1], (ServerPet{pets[1].id, ServerPet::Kind::defaultPet, "Dedur", Species::cat, true, std::nullopt, 640}));
    EXPECT_EQ(pets[2], (ServerPet{pets[2].id, ServerPet::Kind::photo, "Noodle", Species::dog, true, folder + "/noodle.png", 150}));
    // Makes sure that the identity contains a letter. With digits alone both forms would be equal
    // and the paths above could not show which one is used.
    EXPECT_NE(folder, friendID.upper());
    EXPECT_NE(answer(backend.friendPets(friendID))[0].id, pets[0].id);
}

TEST_F(SignedInBackendTest, DownloadsOnlyBiscuitsPictureAsTheBuiltInPet)
{
    const QString folder = backend.firstFriend().lower();
    const QByteArray png = answer(backend.downloadPicture(folder + "/biscuit.png"));
    // The bytes must open with the signature of a PNG file; the decoding below would otherwise
    // just yield an empty picture.
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage picture = QImage::fromData(png, "PNG");
    const std::optional<QImage> builtIn = DefaultPet::image(400);
    ASSERT_TRUE(builtIn.has_value());
    // Only the size is compared with the built-in pet's, not the pixels.
    EXPECT_EQ(picture.size(), builtIn->size());
    // This path is listed among a friend's pets all the same. The longer name below shows that the
    // path has to end in biscuit.png, not merely contain it.
    expectOffline(backend.downloadPicture(folder + "/noodle.png"));
    expectOffline(backend.downloadPicture(folder + "/biscuit.png.bak"));
}

TEST_F(SignedInBackendTest, FailsEveryOtherOperationAsOfflineAndKeepsTheSession)
{
    SignedInBackend& b = backend;
    const PetRow row{owner, owner, "Miso", Species::cat, true, "a/b.png"};
    // Arguments written in a call live until expectOffline returns, which is after the task has
    // finished, so no task here outlasts the values it was given.
    expectOffline(b.sendCode("a@b.c"));
    expectOffline(b.verify("a@b.c", "123456"));
    expectOffline(b.profile());
    expectOffline(b.claimUsername("mia"));
    expectOffline(b.deleteAccount());
    expectOffline(b.pets());
    expectOffline(b.insertPet(row));
    expectOffline(b.updatePet(owner, {}));
    expectOffline(b.deletePet(owner));
    expectOffline(b.uploadPicture("png", "a/b.png"));
    expectOffline(b.removePicture("a/b.png"));
    expectOffline(b.reportPetting({owner}, 60));
    expectOffline(b.sendFriendRequest("rue"));
    expectOffline(b.respondToFriendRequest(owner, true));
    expectOffline(b.removeFriend(b.firstFriend()));
    expectOffline(b.block(b.firstFriend()));
    expectOffline(b.unblock(b.firstFriend()));
    expectOffline(b.reportUsername("rue"));
    expectOffline(b.setActivePet(std::nullopt));

    // Signing out is the exception: it finishes without an error, again only after a turn of the
    // event loop, and still leaves the stored session as it was.
    const Started<> signOut(b.signOut());
    EXPECT_FALSE(signOut.done());
    EXPECT_TRUE(signOut.waitDone());
    EXPECT_TRUE(signOut.value());
    EXPECT_EQ(b.savedSession(), (CloudSession{owner, QStringLiteral("you@example.com")}));
}
