/*
 * Runs two users against one loopback service and takes both Friends tabs through a whole
 * friendship, from a typed request to the friend's pet picture. Each Machine holds its own
 * backend, settings, models and room, while the service, the theme and the font are shared. The
 * two act in turn: a click starts a request, waitUntil waits for its result to show, and the other
 * side hears of it when the test calls pollAgain. signIn has to come first, because it starts the
 * friends model and builds the room.
 */
#include "App/Controls/Card.h"
#include "App/Controls/SoftButton.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AddField.h"
#include "App/Settings/BoardCard.h"
#include "App/Settings/BoardRowView.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/FriendPetTile.h"
#include "App/Settings/FriendPets.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/PersonRow.h"
#include "App/Settings/TileGrid.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Friends.h"
#include "Platform/Defaults/Defaults.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/ServiceUser.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int patience = 10000;   // ms; only a failing case waits this long

// One user on a machine of their own, with the Friends tab on screen. Its waits between polls
// end only when the test says so.
struct Machine : ServiceUser {
    // The base is built before the members, so its backend is ready when account and friends take
    // it. Theme and font are held by reference and have to outlive the machine.
    Machine(const LoopbackService& service, Theme& theme, const RoundedFont& font) : ServiceUser(service), theme(theme), font(font) {}

    void signIn(const LoopbackService& service, const QString& email, const QString& username)
    {
        const std::optional<CloudSession> session = ServiceUser::signIn(service, email);
        ASSERT_TRUE(session);
        id = session->userID;
        const Started<Profile> claimed(backend.claimUsername(username));
        ASSERT_TRUE(claimed.waitDone(patience));
        ASSERT_TRUE(claimed.value());
        // The model gets its user before the room is built and shown, so the poll that showing
        // starts already runs for this id.
        friends.start(id);
        // The two empty options are the user's own picture and the friend to open at first.
        room = std::make_unique<FriendsRoom>(FriendsRoom::Services{
            theme, font, friends, account, defaults, builtIn, clock, std::nullopt, std::nullopt, {QStringLiteral("en_US"), "UTC"},
            [this](QObject& scope, std::chrono::milliseconds, std::function<void()> then) {
                // Keeps the continuation instead of starting a timer and drops the duration. The
                // QPointer turns null once the scope is destroyed.
                waits.push_back({&scope, std::move(then)});
            }});
        room->resize(452, 900);
        room->show();
    }
    // Ends the wait after the last poll, so that the next one runs.
    void pollAgain()
    {
        ASSERT_TRUE(waitUntil([this] { return !waits.empty(); }, patience));
        // The entry is moved out and erased before it runs, because running it starts a poll that
        // can append a new entry to the same vector.
        auto [scope, then] = std::move(waits.front());
        waits.erase(waits.begin());
        ASSERT_TRUE(scope);
        then();
    }

    Theme& theme;
    const RoundedFont& font;
    QTemporaryDir dir;
    // Members are built top to bottom: the folder before the settings in it, the settings before
    // account, the clock before friends.
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    Account account{backend, defaults};
    ManualClock clock{Date::fromUnix(1797685200)};
    Friends friends{backend, std::nullopt, clock};
    DefaultPetImage builtIn{DefaultPetImage::friendPixels};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waits;
    Uuid id = Uuid::random();
    // Declared last, so it is destroyed before the models, clock and settings it was given.
    std::unique_ptr<FriendsRoom> room;
};

TEST(FriendsRoomServiceTest, TwoAccountsBecomeFriendsThroughTheirTabs)
{
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    service.setStateful(true);
    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Machine mia(service, theme, font), otto(service, theme, font);
    mia.signIn(service, QStringLiteral("mia@example.com"), QStringLiteral("mia"));
    otto.signIn(service, QStringLiteral("otto@example.com"), QStringLiteral("otto"));

    // Otto's photo pet with its picture, petted for 1250 seconds.
    const Uuid pet = Uuid::random();
    QImage photo(200, 160, QImage::Format_ARGB32);
    // One flat colour, so a single pixel is enough to recognise the picture at the end.
    photo.fill(qRgba(40, 140, 220, 255));
    ASSERT_TRUE(otto.addShownPet(otto.id, pet, QStringLiteral("Biscuit"), Species::dog, photo));
    // 1250 seconds are worth 1,250 XP on the board below.
    const Started<std::vector<PettingResult>> petted(otto.backend.reportPetting({pet}, 1250));
    ASSERT_TRUE(petted.waitDone(patience));

    // Mia asks for Otto by his name as she types it.
    mia.room->setTyped(QStringLiteral("@Otto "));
    QTest::mouseClick(mia.room->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mia.room->outgoingRows().size() == 1; }, patience));
    EXPECT_EQ(mia.room->outgoingRows()[0]->name(), QStringLiteral("@otto"));
    EXPECT_TRUE(waitUntil([&] { return mia.room->typed().isEmpty(); }, patience));

    // Otto's next poll finds the request; accepting makes the two friends.
    otto.pollAgain();
    ASSERT_TRUE(waitUntil([&] { return otto.room->incomingRows().size() == 1; }, patience));
    EXPECT_EQ(otto.room->incomingRows()[0]->name(), QStringLiteral("@mia"));
    QAbstractButton* accept = nullptr;
    for (SoftButton* button : otto.room->incomingRows()[0]->findChildren<SoftButton*>())
        if (button->text() == QStringLiteral("Accept"))
            accept = button;
    ASSERT_TRUE(accept);
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return otto.room->friendRows().size() == 1; }, patience));
    EXPECT_TRUE(otto.room->requestsCard()->isHidden());
    mia.pollAgain();
    ASSERT_TRUE(waitUntil([&] { return mia.room->friendRows().size() == 1; }, patience));
    EXPECT_EQ(mia.room->friendRows()[0]->name(), QStringLiteral("@otto"));

    // The new friend set reloads Mia's board: both rows, with their XP.
    const auto rowOf = [&](const QString& name) -> BoardRowView* {
        for (BoardRowView* row : mia.room->boardCard()->rows())
            if (row->row().username == name)
                return row;
        return nullptr;
    };
    // Both rows have to be there before the checks below, which dereference rowOf without testing
    // it.
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("otto")) && rowOf(QStringLiteral("mia")); }, patience));
    EXPECT_EQ(rowOf(QStringLiteral("otto"))->firstLine(), QStringLiteral("1,250 XP"));
    EXPECT_EQ(rowOf(QStringLiteral("mia"))->firstLine(), QStringLiteral("0 XP"));
    EXPECT_TRUE(rowOf(QStringLiteral("mia"))->row().isMe);
    EXPECT_EQ(rowOf(QStringLiteral("otto"))->row().rank, 1);

    // Opening Otto shows his pet, and its picture once it has arrived.
    PersonRow* ottoRow = mia.room->friendRows()[0];
    QTest::mouseClick(ottoRow, Qt::LeftButton, {}, ottoRow->rect().center());
    const auto tile = [&]() -> FriendPetTile* {
        // Null at each stage that is still missing: no friend open, no grid yet, not exactly one
        // tile, or a tile without its picture. One wait covers them all.
        FriendPets* pets = mia.room->openPets();
        if (!pets || !pets->grid())
            return nullptr;
        const auto tiles = pets->grid()->findChildren<FriendPetTile*>();
        return tiles.size() == 1 && tiles[0]->picture() ? tiles[0] : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return tile() != nullptr; }, patience));
    EXPECT_EQ(tile()->pet().name, QStringLiteral("Biscuit"));
    EXPECT_EQ(tile()->picture()->pixelColor(tile()->picture()->rect().center()).rgb(), QColor(40, 140, 220).rgb());

    // The rooms go while the locale set above still applies; it is process-wide and is put back
    // for the tests that follow.
    mia.room.reset();
    otto.room.reset();
    QLocale::setDefault(QLocale::c());
}

}   // namespace
