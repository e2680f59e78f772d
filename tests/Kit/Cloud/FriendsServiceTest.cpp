/*
 * Plays a friendship through from sign-in to shared boards and pets, with two accounts talking to
 * one loopback service. Each person has a clock, cache folder and friends model of their own, so
 * what one model shows about the other user has come through the service. The order matters: the
 * request goes by username, which has to be claimed first, and the request must be accepted before
 * boards and pets are compared. The board is loaded before the pet list so that the second load
 * can reuse the picture the first one fetched.
 */
#include "Kit/Cloud/Friends.h"

#include "Kit/Clock.h"
#include "Kit/Cloud/PetSync.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/ServiceUser.h"
#include "tests/Kit/Cloud/Started.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int patience = 10000;   // ms; only a failing case waits this long

// Waits for a task and also fails if it finished without a true value. A failed ASSERT returns
// from this function only, so the calling test goes on with the failure recorded.
void run(QCoro::Task<> task)
{
    const Started<> started(std::move(task));
    ASSERT_TRUE(started.waitDone(patience));
    ASSERT_TRUE(started.value());
}

// One user on a machine of their own: a kept session, a friends model and its picture cache.
struct Person : ServiceUser {
    explicit Person(const LoopbackService& service) : ServiceUser(service) {}
    // Members are built in this order and destroyed in reverse: the cache path needs dir, and
    // friends needs cache and clock, so friends goes first and the folder last.
    QTemporaryDir dir;
    ManualClock clock{Date{5000}};
    FriendPictureCache cache{fs::path(dir.path().toStdString()) / "FriendPictures"};
    Friends friends{backend, cache, clock};
    // A random placeholder until start puts the session's user ID here.
    Uuid id = Uuid::random();

    // Signs in, claims the username and starts the friends model with its first list.
    void start(const LoopbackService& service, const QString& email, const QString& username)
    {
        const std::optional<CloudSession> session = signIn(service, email);
        ASSERT_TRUE(session);
        id = session->userID;
        const Started<Profile> claimed(backend.claimUsername(username));
        ASSERT_TRUE(claimed.waitDone(patience));
        ASSERT_TRUE(claimed.value());
        friends.start(id);
        run(friends.refresh());
    }
    // Gives nullopt both when the weekly friends board was never loaded and when it has no row for
    // the other person.
    [[nodiscard]] std::optional<BoardRow> rowOf(const Person& other) const
    {
        for (const BoardRow& row : friends.rows(Board::weeklyXP, BoardScope::friends).value_or(std::vector<BoardRow>{}))
            if (row.userID == other.id)
                return row;
        return std::nullopt;
    }
};

TEST(FriendsServiceTest, TwoAccountsBecomeFriendsAndSeeEachOthersBoardsAndPets)
{
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    service.setStateful(true);
    Person mia(service), otto(service);
    mia.start(service, QStringLiteral("mia@example.com"), QStringLiteral("mia"));
    otto.start(service, QStringLiteral("otto@example.com"), QStringLiteral("otto"));

    // Otto's photo pet, on screen, with a picture larger than the thumbnail size.
    const Uuid pet = Uuid::random();
    QImage photo(640, 480, QImage::Format_ARGB32);
    // One flat colour, so scaling the picture down leaves the centre pixel, checked later, as it
    // was.
    photo.fill(qRgba(200, 120, 40, 255));
    const std::optional<QString> shown = otto.addShownPet(otto.id, pet, QStringLiteral("Biscuit"), Species::dog, photo);
    ASSERT_TRUE(shown);
    const QString path = *shown;

    const Started<bool> asked(mia.friends.add(QStringLiteral(" @Otto")));
    ASSERT_TRUE(asked.waitDone(patience));
    EXPECT_EQ(asked.value(), true);
    EXPECT_EQ(mia.friends.notice(), QStringLiteral("Asked @otto. They'll show up here once they say yes."));
    // Mia has not refreshed since asking: add fetched the list again by itself.
    ASSERT_EQ(mia.friends.outgoing().size(), 1u);
    EXPECT_EQ(mia.friends.outgoing()[0].userID, otto.id);

    run(otto.friends.refresh());
    ASSERT_EQ(otto.friends.incoming().size(), 1u);
    EXPECT_EQ(otto.friends.incoming()[0].username, QStringLiteral("mia"));
    run(otto.friends.accept(mia.id));
    EXPECT_FALSE(otto.friends.error());
    ASSERT_EQ(otto.friends.friends().size(), 1u);
    EXPECT_EQ(otto.friends.friends()[0].userID, mia.id);
    // Otto's answer reaches Mia's model only with her next fetch, here the poll.
    run(mia.friends.poll());
    ASSERT_EQ(mia.friends.friends().size(), 1u);

    for (Person* person : {&mia, &otto})
        run(person->friends.loadBoard(Board::weeklyXP, BoardScope::friends));
    // Otto's row shows his pet to Mia; Mia has no pet, so Otto's board loads no picture at all.
    const std::optional<BoardRow> ottoOnMias = mia.rowOf(otto);
    ASSERT_TRUE(ottoOnMias);
    EXPECT_EQ(ottoOnMias->avatarPath, path);
    EXPECT_EQ(ottoOnMias->petName, QStringLiteral("Biscuit"));
    ASSERT_TRUE(mia.friends.pictures().contains(path));
    const QImage avatar = mia.friends.pictures().at(path);
    // Halved to fit: 640x480 becomes 320x240.
    EXPECT_EQ(avatar.size(), QSize(320, 240));
    EXPECT_EQ(avatar.pixelColor(160, 120).rgb(), QColor(200, 120, 40).rgb());
    ASSERT_TRUE(otto.rowOf(mia));
    ASSERT_TRUE(otto.rowOf(otto));
    EXPECT_TRUE(otto.rowOf(otto)->isMe);
    // Rows marked isMe load no picture, so Otto's own row adds none either.
    EXPECT_TRUE(otto.friends.pictures().empty());

    run(mia.friends.loadPets(otto.id));
    ASSERT_EQ(mia.friends.pets().at(otto.id).size(), 1u);
    const ServerPet biscuit = mia.friends.pets().at(otto.id)[0];
    EXPECT_EQ(biscuit.name, QStringLiteral("Biscuit"));
    ASSERT_TRUE(biscuit.imageVersion);
    // The board and the pet list must agree on the version; that is what lets loadPets skip a
    // second download.
    EXPECT_EQ(biscuit.imageVersion, ottoOnMias->avatarVersion);
    const std::optional<fs::path> cached = mia.cache.file(mia.id, path, *biscuit.imageVersion);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(fs::exists(*cached));
    std::size_t downloads = 0;
    for (const LoopbackService::Request& request : service.requests("/storage/v1/object/pets/"))
        downloads += request.method == "GET";
    EXPECT_EQ(downloads, 1u);   // the pet shows the avatar's picture, of the same version

    mia.friends.stop();
    EXPECT_FALSE(fs::exists(mia.cache.root() / mia.id.lowerString()));
}

}   // namespace
