/*
 * Drives the Friends tab over a scripted backend, so that each state, from loading and failed to
 * empty and full, can be brought about on purpose. The fixture joins a room to friends, account
 * and settings objects; a test queues or holds backend answers, loads the model or shows the room,
 * then reads the room's rows and texts and the calls the backend recorded. Answers have to be
 * queued before the action that uses them. The wait between polls lands in Sleeps and goes on when
 * a test wakes it. The last test renders whole rooms, each with its own Scene.
 */
#include "App/Controls/Card.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AddField.h"
#include "App/Settings/BoardCard.h"
#include "App/Settings/BoardRowView.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/FriendPets.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/PersonRow.h"
#include "App/Settings/Segments.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Friends.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/App/Controls/Stage.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Op = ScriptedBackend::Op;
using Status = FriendEntry::Status;

namespace {

// The parsed optional is dereferenced unchecked, so these literals have to stay valid ids.
const Uuid Me = *Uuid::parse(std::string_view("0A0A0A0A-0000-4000-8000-00000000000A"));
const Uuid B = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-0000000000BB"));
const Uuid C = *Uuid::parse(std::string_view("CCCCCCCC-0000-4000-8000-0000000000CC"));
const Uuid D = *Uuid::parse(std::string_view("DDDDDDDD-0000-4000-8000-0000000000DD"));

// Without a username the entry is a nameless person, shown as "someone"; without since, a
// request's caption gives no day.
FriendEntry person(const Uuid& id, Status status, std::optional<QString> username, std::optional<Date> since = std::nullopt)
{
    return {id, std::move(username), status, since};
}

// Sleeps the test ends by hand, each one remembered with the visit it belongs to.
struct Sleeps {
    // The scope turns null when its object is destroyed; that is how wake learns that a visit has
    // ended.
    struct Pending {
        QPointer<QObject> scope;
        std::chrono::milliseconds duration;
        std::function<void()> then;
    };
    std::vector<Pending> pending;

    FriendsRoom::Sleep sleep()
    {
        // The returned function holds a pointer to this object, so Sleeps has to outlive the rooms
        // it is handed to.
        return [this](QObject& scope, std::chrono::milliseconds duration, std::function<void()> then) {
            pending.push_back({&scope, duration, std::move(then)});
        };
    }
    // Ends the oldest sleep; false when the visit it belongs to is over.
    bool wake()
    {
        // Needs a pending sleep, since front on an empty vector is undefined. The entry is taken
        // out before it runs, as the poll it starts can append the next one.
        Pending oldest = std::move(pending.front());
        pending.erase(pending.begin());
        if (!oldest.scope)
            return false;
        oldest.then();
        return true;
    }
};

// A room and the things it needs, rebuilt for each test. Members are declared after what they
// refer to, with the room last, so it is destroyed first.
struct FriendsRoomTest : testing::Test {
    QTemporaryDir dir;
    ManualClock clock{Date::fromUnix(1797685200), 100};   // Saturday 2026-12-19 13:00 UTC
    ScriptedBackend backend;
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    Account account{backend, defaults};
    Friends friends{backend, std::nullopt, clock};
    DefaultPetImage builtIn{DefaultPetImage::friendPixels};
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    Sleeps sleeps;
    std::unique_ptr<FriendsRoom> room;

    FriendsRoomTest()
    {
        // Appearance and number formats are pinned, so the expected colours and texts do not
        // follow the computer's settings.
        theme.setAppearance(Theme::Appearance::light);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~FriendsRoomTest() override
    {
        // Member destructors run after this body, so the room is dropped by hand while the locale
        // still applies.
        room.reset();
        QLocale::setDefault(QLocale::c());
    }

    FriendsRoom& make(std::optional<Uuid> open = std::nullopt, std::optional<QImage> myPicture = std::nullopt)
    {
        // A second call replaces the room and leaves earlier references dangling. The room is not
        // shown here; showing it is what starts the polling.
        room = std::make_unique<FriendsRoom>(FriendsRoom::Services{theme, font, friends, account, defaults, builtIn, clock, std::move(myPicture),
                                                                   open, {QStringLiteral("en_US"), "UTC"}, sleeps.sleep()});
        room->resize(452, 900);
        return *room;
    }
    void signIn()
    {
        // The session and the profile answer both have to be in place before restore needs them.
        // This signs in the account; the friends model is started separately, in load or by the
        // test.
        backend.setSavedSession(CloudSession{Me, QStringLiteral("mochi@example.org")});
        backend.answer<Op::profile>(Profile{Me, QStringLiteral("mochi")});
        ASSERT_TRUE(account.restore());
        ASSERT_TRUE(waitUntil([this] { return !account.needsProfile(); }, 2000));
    }
    // Signs the friends model in with its list, answered once more for each poll to come (a
    // room polls once when it is shown).
    void load(const std::vector<FriendEntry>& people, int polls = 0)
    {
        friends.start(Me);
        // Runs polls + 1 times: with polls at 1 it queues two answers, one for the refresh below
        // and one for the poll when the room is shown.
        for (int i = 0; i <= polls; ++i)
            backend.answer<Op::friends>(people);
        const Started<> refreshed(friends.refresh());
        ASSERT_TRUE(refreshed.waitDone());
    }
    [[nodiscard]] static QAbstractButton* button(QMessageBox& box, const QString& text)
    {
        // Gives null when no button carries the text.
        for (QAbstractButton* button : box.buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static void settle()
    {
        // Handling one event can post another, so a single pass could stop half way. Work that
        // depends on elapsed time needs waitUntil instead.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    [[nodiscard]] std::size_t calls(Op op) const { return backend.calls(op).size(); }
    [[nodiscard]] static QStringList names(const std::vector<PersonRow*>& rows)
    {
        QStringList out;
        for (const PersonRow* row : rows)
            out << row->name();
        return out;
    }
    [[nodiscard]] static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        // A separator is written as a dash, so that its place shows up in the list a test compares
        // with.
        for (const QAction* action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
};

}   // namespace

// ---- Cards and lists ----

TEST_F(FriendsRoomTest, BeforeTheFirstLoadTheFriendsCardSpinsAndTheOptionalCardsAreAway)
{
    FriendsRoom& shown = make();
    EXPECT_TRUE(shown.friendsSpinner());
    EXPECT_FALSE(shown.friendsNote());
    EXPECT_EQ(shown.friendsCard()->title()->text(), QStringLiteral("Friends"));
    // isHidden asks about the card itself. isVisible would be false for every child here, as the
    // room has not been shown.
    EXPECT_TRUE(shown.requestsCard()->isHidden());
    EXPECT_TRUE(shown.blockedCard()->isHidden());
    EXPECT_TRUE(shown.boardCard()->spinner());

    // An empty list counts as loaded: the spinner gives way to the note.
    load({});
    EXPECT_FALSE(shown.friendsSpinner());
    ASSERT_TRUE(shown.friendsNote());
    EXPECT_EQ(shown.friendsNote()->text(), QStringLiteral("Add someone to see them in your friends list."));
}

TEST_F(FriendsRoomTest, AFailedFirstLoadShowsTheNoteInPlaceOfTheSpinner)
{
    FriendsRoom& shown = make();
    friends.start(Me);
    backend.fail(Op::friends, CloudError(CloudError::Case::offline));
    // A refresh that fails still finishes; the failure is read from friends.error().
    const Started<> refreshed(friends.refresh());
    ASSERT_TRUE(refreshed.waitDone());
    ASSERT_TRUE(friends.error());
    EXPECT_FALSE(shown.friendsSpinner());
    EXPECT_TRUE(shown.friendsNote());
    EXPECT_EQ(shown.statusText()->text(), *friends.error());
    EXPECT_EQ(shown.statusSymbol(), QStringLiteral("exclamationmark.bubble.fill"));
}

TEST_F(FriendsRoomTest, ListsAreDividedBetweenRowsAndTheRequestListsOnce)
{
    FriendsRoom& shown = make();
    // Three people give two dividers, and the one without a username is listed as "someone", with
    // no @.
    load({person(B, Status::friends, QStringLiteral("bea")), person(C, Status::friends, QStringLiteral("cy")),
          person(D, Status::friends, std::nullopt)});
    EXPECT_EQ(shown.friendsCard()->title()->text(), QStringLiteral("Friends · 3"));
    EXPECT_EQ(names(shown.friendRows()), (QStringList{QStringLiteral("@bea"), QStringLiteral("@cy"), QStringLiteral("someone")}));
    EXPECT_EQ(shown.friendDividers(), 2);
    EXPECT_EQ(shown.friendRows()[0]->caption(), QStringLiteral("Friends"));

    load({person(B, Status::outgoing, QStringLiteral("bea"))});
    EXPECT_FALSE(shown.requestsCard()->isHidden());
    EXPECT_EQ(shown.outgoingRows().size(), 1u);
    EXPECT_EQ(shown.requestDividers(), 0);
    EXPECT_EQ(shown.outgoingRows()[0]->caption(), QStringLiteral("Waiting for them"));

    // The outgoing request is 24 hours old: 18 December 13:00 against the clock's 19 December
    // 13:00, which the caption calls yesterday.
    load({person(B, Status::incoming, QStringLiteral("bea")), person(C, Status::incoming, QStringLiteral("cy")),
          person(D, Status::outgoing, QStringLiteral("dee"), clock.now() - 24 * 3600)});
    EXPECT_EQ(shown.incomingRows().size(), 2u);
    EXPECT_EQ(shown.incomingRows()[0]->caption(), QStringLiteral("Wants to be friends"));
    EXPECT_EQ(shown.outgoingRows()[0]->caption(), QStringLiteral("Asked yesterday, waiting for them"));
    // One between the two incoming rows, one between the lists.
    EXPECT_EQ(shown.requestDividers(), 2);
}

TEST_F(FriendsRoomTest, OneFriendIsOpenAtATimeAndEachOpeningLoadsTheirPets)
{
    // B is open from the start, before the list that contains it has been loaded.
    FriendsRoom& shown = make(B);
    load({person(B, Status::friends, QStringLiteral("bea")), person(C, Status::friends, QStringLiteral("cy"))}, 1);
    shown.show();
    ASSERT_TRUE(shown.openPets());
    ASSERT_TRUE(waitUntil([this] { return calls(Op::friendPets) == 1; }, 2000));
    EXPECT_EQ(backend.calls(Op::friendPets)[0].arguments[0], B.upperString());

    // A click anywhere on the row, also on its empty space, opens it and closes the other.
    PersonRow* cy = shown.friendRows()[1];
    QTest::mouseClick(cy, Qt::LeftButton, {}, QPoint(cy->width() / 2, cy->height() / 2));
    settle();
    EXPECT_EQ(shown.open(), C);
    ASSERT_TRUE(shown.openPets());
    EXPECT_EQ(calls(Op::friendPets), 2u);
    EXPECT_EQ(shown.friendRows()[1]->accessibleDescription(), QStringLiteral("Hides their pets"));
    EXPECT_EQ(shown.friendRows()[0]->accessibleDescription(), QStringLiteral("Shows their pets"));

    shown.toggle(C);
    EXPECT_FALSE(shown.open());
    EXPECT_FALSE(shown.openPets());
    // A poll that changes nothing keeps the open friend's grid rather than loading again.
    shown.toggle(B);
    // Lets the load started by reopening B reach the backend before it is counted, or it would
    // look like a reload by the poll.
    settle();
    FriendPets* pets = shown.openPets();
    const std::size_t loads = calls(Op::friendPets);
    // Answers with the list the model already holds, so the refresh brings no change.
    backend.answer<Op::friends>(friends.people());
    const Started<> refreshed(friends.refresh());
    ASSERT_TRUE(refreshed.waitDone());
    settle();
    // The same pointer means the widget was kept, and the same count that nothing was asked for
    // again.
    EXPECT_EQ(shown.openPets(), pets);
    EXPECT_EQ(calls(Op::friendPets), loads);
}

TEST_F(FriendsRoomTest, TheBlockedCardTogglesAndKeepsItsExpansionWhileAway)
{
    FriendsRoom& shown = make();
    load({person(B, Status::blocked, QStringLiteral("bea"))}, 1);
    shown.show();
    EXPECT_FALSE(shown.blockedCard()->isHidden());
    // Blocked people have rows while the card is expanded, so an empty list here means it is
    // collapsed.
    EXPECT_TRUE(shown.blockedRows().empty());
    QTest::mouseClick(shown.blockedHeader(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(shown.showBlocked());
    ASSERT_EQ(shown.blockedRows().size(), 1u);
    EXPECT_EQ(shown.blockedRows()[0]->caption(), QStringLiteral("Can't see your pets or ask you"));

    load({});
    EXPECT_TRUE(shown.blockedCard()->isHidden());
    // The card comes back expanded without a click, with a row for the new person.
    load({person(C, Status::blocked, std::nullopt)});
    EXPECT_FALSE(shown.blockedCard()->isHidden());
    EXPECT_EQ(names(shown.blockedRows()), QStringList{QStringLiteral("someone")});
    shown.toggleBlocked();
    EXPECT_TRUE(shown.blockedRows().empty());
}

// ---- Adding a friend ----

TEST_F(FriendsRoomTest, ASuccessfulAddEmptiesTheFieldAndARejectedOneKeepsIt)
{
    signIn();
    FriendsRoom& shown = make();
    load({});
    EXPECT_EQ(shown.statusText()->text(), QStringLiteral("You're @mochi."));
    EXPECT_FALSE(shown.sendButton()->isEnabled());

    shown.setTyped(QStringLiteral(" @Otto "));
    EXPECT_TRUE(shown.sendButton()->isEnabled());
    // Holding the answer keeps the request under way, so the busy state can be looked at before
    // release ends it.
    backend.hold(Op::sendFriendRequest);
    QTest::mouseClick(shown.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return friends.working(); }, 2000));
    EXPECT_FALSE(shown.sendButton()->isEnabled());
    // " @Otto " goes out as "otto": spaces and @ removed, letters lowered.
    EXPECT_EQ(backend.calls(Op::sendFriendRequest)[0].arguments[0], "otto");
    ASSERT_TRUE(backend.release<Op::sendFriendRequest>(FriendRequestOutcome::pending));
    ASSERT_TRUE(waitUntil([&] { return shown.typed().isEmpty(); }, 2000));
    EXPECT_EQ(shown.statusText()->text(), QStringLiteral("Asked @otto. They'll show up here once they say yes."));
    EXPECT_EQ(shown.statusSymbol(), QStringLiteral("checkmark.circle.fill"));

    // This name is turned down before the backend is asked, which is why the count at the end of
    // the test is still 1.
    shown.setTyped(QStringLiteral("no!"));
    QTest::keyClick(shown.addField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return friends.error().has_value(); }, 2000));
    EXPECT_EQ(shown.typed(), QStringLiteral("no!"));
    EXPECT_EQ(shown.statusText()->text(), QStringLiteral("Nobody has that username. Check the spelling?"));

    // Return with only spaces sends nothing and clears the model's words.
    shown.setTyped(QStringLiteral("   "));
    EXPECT_FALSE(shown.sendButton()->isEnabled());
    QTest::keyClick(shown.addField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !friends.error(); }, 2000));
    EXPECT_EQ(shown.statusText()->text(), QStringLiteral("You're @mochi."));
    EXPECT_EQ(calls(Op::sendFriendRequest), 1u);
}

// One running action in the model disables the buttons of the three lists, not just those of the
// row that was clicked.
TEST_F(FriendsRoomTest, EveryRowButtonWaitsWhileAnActionRuns)
{
    FriendsRoom& shown = make();
    load({person(B, Status::incoming, QStringLiteral("bea")), person(C, Status::outgoing, QStringLiteral("cy")),
          person(D, Status::blocked, QStringLiteral("dee"))});
    shown.toggleBlocked();
    // Looks the buttons up anew on each call, so the second check also holds if the reload has
    // rebuilt the rows.
    const auto buttons = [&] {
        std::vector<QAbstractButton*> all;
        for (PersonRow* row : {shown.incomingRows()[0], shown.outgoingRows()[0], shown.blockedRows()[0]})
            for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
                all.push_back(button);
        return all;
    };
    ASSERT_EQ(buttons().size(), 4u);   // "Not now", "Accept", "Take back", "Unblock"
    backend.hold(Op::respondToFriendRequest);
    QAbstractButton* accept = shown.incomingRows()[0]->findChildren<SoftButton*>()[1];
    ASSERT_EQ(accept->text(), QStringLiteral("Accept"));
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return friends.working(); }, 2000));
    for (QAbstractButton* button : buttons())
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(backend.calls(Op::respondToFriendRequest)[0].arguments[1], true);
    // Queued before the release, so a list reload after the response finds the same people and the
    // same four buttons can be checked.
    backend.answer<Op::friends>(friends.people());
    ASSERT_TRUE(backend.release<Op::respondToFriendRequest>({}));
    ASSERT_TRUE(waitUntil([this] { return !friends.working(); }, 2000));
    for (QAbstractButton* button : buttons())
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
}

// ---- Menus and confirmations ----

TEST_F(FriendsRoomTest, TheFriendMenuOffersAReportOnlyForANamedFriend)
{
    FriendsRoom& shown = make();
    const FriendEntry named = person(B, Status::friends, QStringLiteral("bea"));
    const FriendEntry nameless = person(C, Status::friends, std::nullopt);
    load({named, nameless});
    const std::unique_ptr<QMenu> full(shown.friendMenu(named));
    EXPECT_EQ(texts(*full), (QStringList{QStringLiteral("Remove Friend…"), QStringLiteral("Block…"), QStringLiteral("—"),
                                         QStringLiteral("Report Username…")}));
    const std::unique_ptr<QMenu> plain(shown.friendMenu(nameless));
    EXPECT_EQ(texts(*plain), (QStringList{QStringLiteral("Remove Friend…"), QStringLiteral("Block…")}));
    const auto more = shown.friendRows()[1]->findChildren<QAbstractButton*>();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0]->accessibleName(), QStringLiteral("More for someone"));
    // With no username there is nothing to report, so there is no menu at all rather than an empty
    // one.
    EXPECT_FALSE(shown.requestMenu(nameless));
}

TEST_F(FriendsRoomTest, ConfirmingCallsTheModelAndEscapeCallsNothing)
{
    FriendsRoom& shown = make();
    const FriendEntry bea = person(B, Status::friends, QStringLiteral("bea"));
    load({bea}, 1);
    shown.show();
    const std::unique_ptr<QMenu> menu(shown.friendMenu(bea));
    // The actions are picked by place: 0 is Remove Friend, 1 is Block. trigger returns while the
    // alert is still open, so the test can inspect and answer it.
    menu->actions()[0]->trigger();
    ASSERT_TRUE(shown.alert());
    EXPECT_EQ(shown.confirming(), FriendsRoom::Confirmation::removing(bea));
    EXPECT_EQ(shown.alert()->text(), QStringLiteral("Remove @bea as a friend?"));
    QTest::keyClick(shown.alert(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown.confirming());
    EXPECT_EQ(calls(Op::removeFriend), 0u);

    menu->actions()[1]->trigger();
    ASSERT_TRUE(shown.alert());
    QAbstractButton* block = button(*shown.alert(), QStringLiteral("Block"));
    ASSERT_TRUE(block);
    EXPECT_EQ(shown.alert()->buttonRole(block), QMessageBox::DestructiveRole);
    QTest::mouseClick(block, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return calls(Op::block) == 1; }, 2000));
    EXPECT_FALSE(shown.confirming());
    // The person to block is given to the backend by id, while the report below carries the bare
    // username.
    EXPECT_EQ(backend.calls(Op::block)[0].arguments[0], B.upperString());

    // The board card's report goes through the same confirmation, an ordinary button.
    shown.boardCard()->onReport(QStringLiteral("cy"));
    ASSERT_TRUE(shown.alert());
    QAbstractButton* report = button(*shown.alert(), QStringLiteral("Report"));
    ASSERT_TRUE(report);
    EXPECT_EQ(shown.alert()->buttonRole(report), QMessageBox::AcceptRole);
    QTest::mouseClick(report, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return calls(Op::reportUsername) == 1; }, 2000));
    EXPECT_EQ(backend.calls(Op::reportUsername)[0].arguments[0], "cy");
}

TEST_F(FriendsRoomTest, NamesFromOtherAccountsAreShownAsTyped)
{
    // Both names look like markup. They have to come out letter for letter, with the @ in front,
    // in rows, accessible names, the alert and the status line.
    const QString image = QStringLiteral("<img src=x>");
    const QString link = QStringLiteral("<a href=\"https://example.org\">x</a>");
    FriendsRoom& shown = make();
    load({person(B, Status::friends, image), person(C, Status::incoming, link)}, 1);
    shown.show();
    EXPECT_EQ(shown.friendRows()[0]->name(), QStringLiteral("@") + image);
    EXPECT_EQ(shown.incomingRows()[0]->name(), QStringLiteral("@") + link);
    EXPECT_EQ(shown.friendRows()[0]->findChildren<QAbstractButton*>()[0]->accessibleName(), QStringLiteral("More for @") + image);

    const std::unique_ptr<QMenu> report(shown.requestMenu(friends.incoming()[0]));
    ASSERT_TRUE(report);
    report->actions()[0]->trigger();
    ASSERT_TRUE(shown.alert());
    // QMessageBox guesses the format by default and would treat the tag as rich text, so the
    // format is checked as well as the text.
    EXPECT_EQ(shown.alert()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown.alert()->text(), QStringLiteral("Report @") + link + QStringLiteral("'s username?"));
    QTest::mouseClick(button(*shown.alert(), QStringLiteral("Report")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return friends.notice().has_value(); }, 2000));
    // The notice embeds the name, and the status line draws it as plain text.
    EXPECT_EQ(shown.statusText()->text(), QStringLiteral("Thanks. We'll take a look at @") + link + QStringLiteral("."));
}

// ---- The poll and the board ----

TEST_F(FriendsRoomTest, PollsWhileOnScreenAtOnceThenAfterEachPollHasEnded)
{
    FriendsRoom& shown = make();
    // The model is ready to poll from here on; what is still missing is a room on screen.
    friends.start(Me);
    settle();
    EXPECT_EQ(calls(Op::friends), 0u) << "construction does not poll";

    backend.hold(Op::friends);
    shown.show();
    settle();
    EXPECT_EQ(calls(Op::friends), 1u);
    EXPECT_TRUE(sleeps.pending.empty()) << "the wait starts when the poll has ended";
    ASSERT_TRUE(backend.release<Op::friends>({}));
    settle();
    ASSERT_EQ(sleeps.pending.size(), 1u);
    // The duration is recorded, not waited for: ten seconds between polls.
    EXPECT_EQ(sleeps.pending[0].duration, std::chrono::milliseconds(10000));
    ASSERT_TRUE(sleeps.wake());
    settle();
    EXPECT_EQ(calls(Op::friends), 2u);
    // The woken sleep was removed from the list, so this one was started by the second poll.
    ASSERT_EQ(sleeps.pending.size(), 1u);

    // Hidden: the sleep under way ends nothing, and no poll follows.
    shown.hide();
    // False because hiding destroyed the scope the sleep was tied to, so its continuation is not
    // run.
    EXPECT_FALSE(sleeps.wake());
    settle();
    EXPECT_EQ(calls(Op::friends), 2u);
    shown.show();
    settle();
    EXPECT_EQ(calls(Op::friends), 3u) << "the next return polls at once";
}

TEST(FriendsRoomSleep, EndsOnceItsTimeHasPassedAndLeavesNoTimerBehind)
{
    QObject scope;
    bool woke = false;
    FriendsRoom::sleepContinuously(scope, std::chrono::milliseconds(30), [&] { woke = true; });
    // It cannot have woken yet: the timer needs the event loop, which has not run since.
    EXPECT_FALSE(woke);
    ASSERT_TRUE(waitUntil([&] { return woke; }, 2000));
    // Objects given to deleteLater go when their DeferredDelete event is delivered, which plain
    // event processing may put off; sending it here makes the count below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(scope.findChildren<QTimer*>().isEmpty());
}

TEST_F(FriendsRoomTest, APollThatEndsAfterTheRoomIsGoneTouchesNothing)
{
    FriendsRoom& shown = make();
    friends.start(Me);
    backend.hold(Op::friends);
    // Both loads that showing starts are held, so both are still under way when the room is
    // destroyed.
    backend.hold(Op::leaderboard);
    shown.show();
    settle();
    ASSERT_EQ(calls(Op::friends), 1u);
    ASSERT_EQ(calls(Op::leaderboard), 1u);
    // From here shown dangles and must not be used; the model lives on.
    room.reset();
    ASSERT_TRUE(backend.release<Op::friends>({person(B, Status::friends, QStringLiteral("bea"))}));
    ASSERT_TRUE(backend.release<Op::leaderboard>({}));
    settle();
    // No sleep was started, so the ended poll did not carry on for the destroyed room.
    EXPECT_TRUE(sleeps.pending.empty());
    // The model outlives the room and still takes in the late answer.
    EXPECT_EQ(friends.friends().size(), 1u);
}

TEST_F(FriendsRoomTest, ChoosingABoardStoresItLoadsItAndShortensTheListAgain)
{
    FriendsRoom& shown = make();
    friends.start(Me);
    std::vector<BoardRow> rows;
    // Fourteen rows are more than the ten a shortened board shows. XP falls from 999 to 986 as the
    // place goes up.
    for (int place = 1; place <= 14; ++place) {
        BoardRow row;
        row.rank = place;
        row.username = QStringLiteral("p%1").arg(place);
        row.xp = 1000 - place;
        rows.push_back(row);
    }
    for (int i = 0; i < 4; ++i)
        backend.answer<Op::leaderboard>(rows);
    shown.show();
    settle();
    ASSERT_EQ(calls(Op::leaderboard), 1u);
    // Nothing is stored yet, so this is the board shown by default.
    EXPECT_EQ(backend.calls(Op::leaderboard)[0].arguments[0], "weekly_xp");
    ASSERT_TRUE(waitUntil([&] { return shown.boardCard()->rows().size() == 10; }, 2000));
    EXPECT_EQ(shown.boardCard()->footnoteSymbol(), QStringLiteral("clock"));
    shown.boardCard()->toggleShowAll();
    EXPECT_EQ(shown.boardCard()->rows().size(), 14u);

    Segments* segments = shown.boardCard()->segments();
    // Segment 1 is the pet level board; the click has to land inside its rectangle.
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(1).center().toPoint());
    settle();
    EXPECT_EQ(defaults.string(FriendsRoom::boardKey), QStringLiteral("top_pet_level"));
    ASSERT_EQ(calls(Op::leaderboard), 2u);
    EXPECT_EQ(backend.calls(Op::leaderboard)[1].arguments[0], "top_pet_level");
    EXPECT_FALSE(shown.boardCard()->showAll());
    EXPECT_EQ(shown.boardCard()->footnoteSymbol(), QStringLiteral("crown"));

    // Back to the week: its rows show at once, shortened, while it loads again.
    defaults.setString(FriendsRoom::boardKey, QStringLiteral("weekly_xp"));
    settle();
    EXPECT_EQ(shown.board(), Board::weeklyXP);
    EXPECT_EQ(segments->selected(), 0);
    EXPECT_EQ(calls(Op::leaderboard), 3u);
    EXPECT_EQ(shown.boardCard()->rows().size(), 10u);
    ASSERT_TRUE(shown.boardCard()->toggle());
    EXPECT_EQ(shown.boardCard()->toggle()->text(), QStringLiteral("Show all 14"));
    const std::unique_ptr<QMenu> report(shown.boardCard()->contextMenu(rows[2]));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->actions()[0]->text(), QStringLiteral("Report Username…"));
    // The user's own row offers no report, so its menu is null.
    BoardRow mine = rows[0];
    mine.isMe = true;
    EXPECT_FALSE(std::unique_ptr<QMenu>(shown.boardCard()->contextMenu(mine)));
}

// ---- How it looks ----

// Every render has a model of its own, whose backend answers each list the same every time.
struct Scene {
    explicit Scene(const Clock& clock) : friends(backend, std::nullopt, clock) {}
    // Declared before friends, which takes it in the constructor; members are built in this order
    // whatever the initialiser list says.
    ScriptedBackend backend;
    Friends friends;

    void answer(const std::vector<FriendEntry>& people, const std::vector<BoardRow>& rows, const std::vector<ServerPet>& pets = {})
    {
        // One round covers the refresh and the board load below; the others are there for the
        // loads each showing of the room starts.
        for (int i = 0; i < 6; ++i) {
            backend.answer<Op::friends>(people);
            backend.answer<Op::leaderboard>(rows);
            backend.answer<Op::friendPets>(pets);
        }
        friends.start(Me);
        const Started<> refreshed(friends.refresh());
        EXPECT_TRUE(refreshed.waitDone());
        // The board is in the model before a room exists, so the room can draw it at its first
        // showing.
        const Started<> board(friends.loadBoard(Board::weeklyXP, BoardScope::friends));
        EXPECT_TRUE(board.waitDone());
    }
};

TEST_F(FriendsRoomTest, RendersLoadingEmptyAndFullInBothAppearances)
{
    signIn();
    QImage mine(80, 80, QImage::Format_ARGB32_Premultiplied);
    mine.fill(QColor(230, 150, 60));
    // Shown once on its own first, so that the loads a showing starts have answered.
    const auto room = [&](Friends& model, std::optional<Uuid> open = std::nullopt) {
        // The lambda's name hides the fixture's room: each call makes a separate one over the
        // model it is given, and the caller owns it.
        auto made = std::make_unique<FriendsRoom>(FriendsRoom::Services{theme, font, model, account, defaults, builtIn, clock, mine, open,
                                                                        {QStringLiteral("en_US"), "UTC"}, sleeps.sleep()});
        made->resize(452, 1000);
        made->show();
        settle();
        return made;
    };
    BoardRow me;
    me.rank = 1;
    me.username = QStringLiteral("mochi");
    me.isMe = true;
    me.xp = 40;

    // The two friends' dates fall in different years: 40 days back is 9 November 2026, 400 days
    // back is 14 November 2025. One friend has no name, and one request carries markup.
    const std::vector<FriendEntry> people{
        person(B, Status::friends, QStringLiteral("bea"), clock.now() - 40 * 24 * 3600),
        person(C, Status::friends, QStringLiteral("cyrano_the_great"), clock.now() - 400 * 24 * 3600),
        person(D, Status::friends, std::nullopt),
        person(Uuid::random(), Status::incoming, QStringLiteral("<img src=x>")),
        person(Uuid::random(), Status::outgoing, QStringLiteral("otto"), clock.now() - 24 * 3600),
        person(Uuid::random(), Status::blocked, QStringLiteral("grumpy")),
    };
    std::vector<BoardRow> rows;
    // Listed by falling XP, because the rank is just the index plus one: 12500 gets 1, 35 gets 4.
    // The empty name stands for a player without a username.
    const std::vector<std::pair<QString, std::int64_t>> players{
        {QStringLiteral("bea"), 12500}, {QStringLiteral("mochi"), 9040}, {QStringLiteral("cyrano_the_great"), 880}, {QString(), 35}};
    for (std::size_t i = 0; i < players.size(); ++i) {
        BoardRow row;
        row.rank = std::int64_t(i + 1);
        // Leaves username unset for the nameless player instead of storing an empty string.
        if (!players[i].first.isEmpty())
            row.username = players[i].first;
        row.isMe = players[i].first == QStringLiteral("mochi");
        row.xp = players[i].second;
        if (i == 0)
            row.avatarKind = ServerPet::Kind::defaultPet;
        rows.push_back(row);
    }
    const std::vector<ServerPet> pets{
        {Uuid::random(), ServerPet::Kind::defaultPet, QStringLiteral("Dedur"), Species::cat, false, std::nullopt, 1250, std::nullopt},
        {Uuid::random(), ServerPet::Kind::photo, QStringLiteral("Biscuit"), Species::dog, true, std::nullopt, 310, std::nullopt},
        {Uuid::random(), ServerPet::Kind::photo, QStringLiteral("Whiskers von Longname"), Species::cat, true, std::nullopt, 40, std::nullopt},
    };

    for (const Theme::Appearance appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark") : QString();
        {
            // Nothing has answered yet.
            Scene scene(clock);
            // The scene is declared before its room in each block, so the room is destroyed while
            // its model still exists. Here the model is started but not refreshed, which leaves it
            // without a list.
            scene.friends.start(Me);
            for (int i = 0; i < 2; ++i) {   // the room is shown twice
                scene.backend.hold(Op::friends);
                scene.backend.hold(Op::leaderboard);
            }
            const auto loading = room(scene.friends);
            const QImage picture = renderOnStage(theme, *loading, 452, QStringLiteral("friends-room-loading") + suffix);
            EXPECT_TRUE(loading->friendsSpinner());
            EXPECT_TRUE(loading->boardCard()->spinner());
            EXPECT_TRUE(near(pixelOf(picture, {2, 2}), theme.colour(Theme::paper))) << "the room is on paper";
        }
        {
            // Everything answered, and nobody there but the user.
            Scene scene(clock);
            // The board's note appears although a row came back: the user alone counts as an empty
            // board.
            scene.answer({}, {me});
            const auto empty = room(scene.friends);
            renderOnStage(theme, *empty, 452, QStringLiteral("friends-room-empty") + suffix);
            EXPECT_TRUE(empty->friendsNote());
            EXPECT_TRUE(empty->boardCard()->note());
        }
        {
            // A board with medals, requests both ways, three friends with one open, and the
            // blocked list opened.
            Scene scene(clock);
            scene.answer(people, rows, pets);
            // Loads B's pets ahead, so the opened grid has them when the picture is taken.
            const Started<> loaded(scene.friends.loadPets(B));
            ASSERT_TRUE(loaded.waitDone());
            const auto full = room(scene.friends, B);
            full->toggleBlocked();
            const QImage picture = renderOnStage(theme, *full, 452, QStringLiteral("friends-room-full") + suffix);
            EXPECT_EQ(full->friendRows().size(), 3u);
            ASSERT_TRUE(full->openPets());
            EXPECT_TRUE(full->openPets()->grid());
            EXPECT_EQ(full->boardCard()->rows().size(), 4u);
        }
        // The rooms and scenes are gone by now; this handles events still posted before the next
        // appearance begins.
        settle();
    }
}
