/*
 * Tests the settings view: which tab it opens on and stores, what its hero and Friends badge show,
 * how clicks and shortcuts select a tab, how long a room lives, and how each tab renders. The
 * fixture builds the view over the models and a scripted backend, and passes it a callback that
 * makes the rooms and counts them per tab. make() leaves the view with the fixture, while
 * present() hands it on to an active window. Server data goes through startSync() and
 * loadPeople(), which script the backend's answer before waiting for the call that uses it.
 */
#include "App/Controls/CountBadge.h"
#include "App/Controls/LevelBar.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetBody.h"
#include "App/Drawing/Sprites.h"
#include "App/Look/FittedFont.h"
#include "App/Menu/MoodHearts.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/PetHero.h"
#include "App/Settings/PetRoom.h"
#include "App/Settings/PettingRoom.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/TabPill.h"
#include "App/Settings/TabPills.h"
#include "App/Windows/RoomWindow.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/Cloud/PetSync.h"
#include "tests/App/Settings/AccountRoomFixture.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLayout>
#include <QScrollArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using Op = ScriptedBackend::Op;
using Tab = SettingsTab;

namespace {

// ---- Pure rules ----

struct ParseCase {
    // Becomes the last part of the generated test's name, so it must be unique within the suite
    // and hold only letters, digits or underscores.
    const char* name;
    const char* raw;
    // Empty where the text must be refused.
    std::optional<Tab> tab;
};
class TabParsing : public testing::TestWithParam<ParseCase> {};

// The match is exact, with no trimming, case folding or prefix match: "Account", " pet" and "pets"
// each differ from a valid text by one character and must give nothing.
TEST_P(TabParsing, AcceptsExactlyTheFourRawValues)
{
    EXPECT_EQ(SettingsTabs::parse(QString::fromUtf8(GetParam().raw)), GetParam().tab);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabParsing,
                         testing::Values(ParseCase{"Pet", "pet", Tab::pet}, ParseCase{"Petting", "petting", Tab::petting},
                                         ParseCase{"Friends", "friends", Tab::friends}, ParseCase{"Account", "account", Tab::account},
                                         ParseCase{"WrongCase", "Account", std::nullopt}, ParseCase{"Empty", "", std::nullopt},
                                         ParseCase{"Padded", " pet", std::nullopt}, ParseCase{"Longer", "pets", std::nullopt},
                                         ParseCase{"Title", "Petting", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against a tab whose written text could not be read back. Positions count from one: the
// increment comes before the comparison, so the first tab in the list must answer 1, not 0.
TEST(SettingsTabs, EachTabWritesTheTextThatParsesBackToItInPillOrder)
{
    int position = 0;
    for (const Tab tab : SettingsTabs::all) {
        EXPECT_EQ(SettingsTabs::parse(SettingsTabs::rawValue(tab)), tab);
        EXPECT_EQ(SettingsTabs::position(tab), ++position);
    }
}

struct HeartsCase {
    const char* name;
    double happiness;
    // Hearts expected to be filled, out of five.
    int filled;
};
class FilledHearts : public testing::TestWithParam<HeartsCase> {};

// 0.3 gives 1.5 and so 2 hearts, and 0.5 gives 2.5 and so 3, where rounding halves to even would
// give 2. 0.89 gives 4.45 and stays at 4. Not-a-number has to be caught before any conversion to
// int, since that conversion is undefined in C++; it counts as no hearts.
TEST_P(FilledHearts, RoundsFiveTimesTheHappinessHalvesUp)
{
    EXPECT_EQ(PetHero::filledHearts(GetParam().happiness), GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilledHearts,
                         testing::Values(HeartsCase{"Empty", 0, 0}, HeartsCase{"AlmostEmpty", 0.05, 0}, HeartsCase{"HalfAHeart", 0.1, 1},
                                         HeartsCase{"OneAndAHalfRoundsUp", 0.3, 2}, HeartsCase{"Half", 0.5, 3},
                                         HeartsCase{"JustUnderFull", 0.89, 4}, HeartsCase{"Full", 1, 5},
                                         HeartsCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The view over the application's models, with rooms the test counts ----

const Uuid defaultRecordID = *Uuid::parse(std::string_view("DDDDDDDD-0000-4000-8000-0000000000DD"));
// A well-formed id that no test gives to a pet, so a preference holding it parses but finds
// nothing.
const Uuid gone = *Uuid::parse(std::string_view("EEEEEEEE-0000-4000-8000-0000000000EE"));

// Members are destroyed in reverse order. The view and the window therefore stand last, so that
// they go before the models and drawing helpers the view was built with.
struct SettingsViewTest : AccountRoomFixture {
    // Works on the model's own store, so pets that arrive from the scripted server land where the
    // view's model looks for them.
    PetSync sync{backend, model.store(), pet.defaults, pet.clock};
    Friends friends{backend, std::nullopt, pet.clock};
    Sprites sprites{font};
    HandFrames hands;
    PetBody bodies;
    DefaultPetImage defaultPet;
    // Reading a tab that has no entry yet inserts a zero, so a count can be compared without a
    // lookup first.
    std::map<Tab, int> made;   // rooms made, per tab
    DefaultPetImage friendPet{DefaultPetImage::friendPixels};
    bool realRooms = false;     // the real Pet, Petting and Friends rooms too; Account's is always real
    // Empty after present(), which releases it to the window; tests that use present() must go
    // through the reference it returns.
    std::unique_ptr<SettingsView> view;
    std::unique_ptr<RoomWindow> window;

    // The callback the view calls whenever it needs a room. It counts the call, builds either the
    // real room or a bare widget, and names the result after its tab, so a test can tell which
    // room is shown without knowing its type. The widget is returned without a parent, so the
    // caller has to take it over.
    QWidget* room(Tab tab)
    {
        ++made[tab];
        QWidget* built = nullptr;
        // Account's room is real in every test because the round-trip test reads its copy button;
        // the others are needed only for the renders.
        if (realRooms || tab == Tab::account)
            switch (tab) {
            case Tab::pet:
                built = new PetRoom({theme, font, model, sync, pet.defaults, defaultPet});
                break;
            case Tab::petting:
                built = new PettingRoom({theme, font, model, pet.defaults, pet.clock});
                break;
            case Tab::account:
                built = new AccountRoom({theme, font, account, updates, model, sources, pet.clock});
                break;
            case Tab::friends:
                built = new FriendsRoom({theme, font, friends, account, pet.defaults, friendPet, pet.clock});
                break;
            }
        // Still null when no real room was wanted for this tab.
        if (!built)
            built = new QWidget;
        built->setObjectName(SettingsTabs::rawValue(tab));
        return built;
    }
    // Builds a view and keeps it in the fixture. The new view is complete before the assignment
    // destroys the former one, so references from an earlier make() dangle afterwards. The default
    // fade of zero spares tests from waiting for one room to give way to the next.
    SettingsView& make(std::chrono::milliseconds fade = std::chrono::milliseconds(0))
    {
        view = std::make_unique<SettingsView>(SettingsView::Services{
            theme, font, {model, pet.defaults, pet.clock, sprites, hands, bodies}, sync, friends, [this](Tab tab) { return room(tab); }, fade});
        return *view;
    }
    // The view in a window on screen, as the opener shows it.
    SettingsView& present(std::chrono::milliseconds fade = std::chrono::milliseconds(0))
    {
        // The pointer is taken before release() empties the member, and stays good for as long as
        // the window keeps the view.
        auto* shown = &make(fade);
        window = std::make_unique<RoomWindow>(QStringLiteral("Tessiv Settings"), SettingsView::size, view.release());
        window->present();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *shown;
    }
    // Gives the store its owner, scripts the server's pets and runs the sync's start to its end. A
    // failed ASSERT in here leaves only this helper, not the test that called it.
    void startSync(std::vector<ServerPet> server)
    {
        model.store().setOwner(accountOwner);
        backend.answer<Op::pets>(std::move(server));
        Started<> started(sync.start(accountOwner));
        ASSERT_TRUE(started.waitDone());
    }
    // Puts the given number of incoming requests, named asker0, asker1 and so on, into the friends
    // model. Zero scripts an empty list, which is a real answer and not the same as never having
    // loaded.
    void loadPeople(std::size_t incoming)
    {
        std::vector<FriendEntry> people;
        for (std::size_t i = 0; i < incoming; ++i)
            people.push_back({Uuid::random(), QStringLiteral("asker%1").arg(i), FriendEntry::Status::incoming, std::nullopt});
        // The list is scripted after the start and before refresh(), the call whose end is awaited
        // here.
        friends.start(accountOwner);
        backend.answer<Op::friends>(people);
        Started<> started(friends.refresh());
        ASSERT_TRUE(started.waitDone());
    }
    // The server's record of the default pet; only the XP varies between callers.
    static ServerPet defaultRecord(std::int64_t xp)
    {
        return {defaultRecordID, ServerPet::Kind::defaultPet, QStringLiteral("Pet"), Species::unknown, false, std::nullopt, xp, std::nullopt};
    }
    // Qt holds back objects passed to deleteLater() until a deferred-delete event reaches them,
    // and a plain processEvents() inside a test does not deliver those. Sending them by hand makes
    // the rooms the view has left really go.
    static void deleteLeftRooms() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Empty when nothing was ever written, which differs from a stored empty text.
    [[nodiscard]] std::optional<QString> storedTab() const { return pet.defaults.string(SettingsTabs::key); }
};

}   // namespace

// The three texts are a tab in the wrong case, no text at all and a word that only begins like a
// tab.
TEST_F(SettingsViewTest, AStoredTextThatIsNoTabShowsPetAndASelectionOverwritesIt)
{
    for (const char* stored : {"Account", "", "friends!"}) {
        pet.defaults.setString(SettingsTabs::key, QString::fromUtf8(stored));
        // Each pass makes its own view, so the count starts again and the 1 expected below belongs
        // to this view alone.
        made.clear();
        SettingsView& shown = make();
        EXPECT_EQ(shown.tab(), Tab::pet) << stored;
        EXPECT_EQ(shown.room()->objectName(), QStringLiteral("pet"));
        EXPECT_TRUE(shown.pills()->pill(Tab::pet)->isChecked());
        // Selecting the tab already shown builds nothing, but the text becomes a valid one.
        shown.select(Tab::pet);
        EXPECT_EQ(storedTab(), QStringLiteral("pet")) << stored;
        EXPECT_EQ(made[Tab::pet], 1);
    }
}

// The tabs are clicked in an order that starts away from Pet, so each click is a real change and
// none can pass by leaving things as they were.
TEST_F(SettingsViewTest, EverySelectionIsStoredAndAViewMadeLaterOpensOnTheLastTab)
{
    SettingsView& shown = make();
    EXPECT_FALSE(storedTab().has_value());   // nothing is written until a tab is chosen
    for (const Tab tab : {Tab::account, Tab::petting, Tab::friends}) {
        QTest::mouseClick(shown.pills()->pill(tab), Qt::LeftButton);
        EXPECT_EQ(storedTab(), SettingsTabs::rawValue(tab));
        EXPECT_EQ(shown.tab(), tab);
        EXPECT_EQ(shown.room()->objectName(), SettingsTabs::rawValue(tab));
        // The pills exclude one another: checking one has to uncheck the one before it.
        for (const Tab each : SettingsTabs::all)
            EXPECT_EQ(shown.pills()->pill(each)->isChecked(), each == tab);
    }
    // This make() destroys the view that `shown` refers to, so the lines below go through the
    // member instead.
    EXPECT_EQ(make().tab(), Tab::friends);
    // Whoever writes the preference (the demo renderer does) moves the view along.
    pet.defaults.setString(SettingsTabs::key, QStringLiteral("account"));
    // No event loop turn lies between the write and these checks, so the view must already answer
    // with the new tab and its room.
    EXPECT_EQ(view->tab(), Tab::account);
    EXPECT_EQ(view->room()->objectName(), QStringLiteral("account"));
}

TEST_F(SettingsViewTest, TheFriendsBadgeCountsWaitingRequestsAndSaysSo)
{
    SettingsView& shown = make();
    CountBadge* badge = shown.pills()->pill(Tab::friends)->badge();
    // The view is never put on screen here, so isVisible() would be false for each child whatever
    // its state. isHidden() tells whether the badge itself was hidden.
    EXPECT_TRUE(badge->isHidden());
    loadPeople(0);
    EXPECT_TRUE(badge->isHidden());
    loadPeople(12);
    ASSERT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->count(), 12);
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("12 waiting"));
    for (const Tab other : {Tab::pet, Tab::petting, Tab::account})
        EXPECT_TRUE(shown.pills()->pill(other)->badge()->isHidden());
    // The badge sits inside its pill, after the title.
    const QRect pill = shown.pills()->pill(Tab::friends)->rect();
    // The badge's geometry is in its parent's coordinates and the pill's rect in the pill's own,
    // so the two can be compared directly when the pill is the parent.
    EXPECT_TRUE(pill.contains(badge->geometry())) << badge->geometry().x() << "," << badge->geometry().width();
    EXPECT_GE(badge->width(), CountBadge::least);
}

// Takes the places of the name and the mood while there is no level, then lets a server pet arrive
// and compares. The level bar may come and go, but it must not push its neighbours about.
TEST_F(SettingsViewTest, TheHeroShowsTheDefaultServerPetsLevelUnlessTheServerHasNone)
{
    // No server pet at all: no level bar, and the name and the mood keep their places.
    make();
    PetHero& hero = *view->hero();
    // A widget that is not on screen gets no layout pass by itself. The outer layout is run first
    // because it gives the hero the size that the hero's own layout then divides.
    view->resize(SettingsView::size);
    view->layout()->activate();
    hero.layout()->activate();
    // Asks whether the bar would show if the hero did, which works although neither is on screen.
    EXPECT_FALSE(hero.levelBar()->isVisibleTo(&hero));
    const QRect name = hero.nameLabel()->geometry(), mood = hero.moodRow()->geometry();
    EXPECT_EQ(hero.nameLabel()->text(), QStringLiteral("Dedur"));
    EXPECT_EQ(hero.picture()->accessibleName(), QStringLiteral("Dedur"));
    EXPECT_EQ(hero.hearts()->filled(), PetHero::filledHearts(model.happiness()));
    EXPECT_EQ(hero.moodRow()->accessibleName(), QStringLiteral("Mood: ") + model.moodLabel());

    // An active-pet preference naming no pet the library shows counts as none.
    pet.defaults.setString(Preferences::activePetKey, gone.upper());
    startSync({defaultRecord(450)});
    ASSERT_TRUE(hero.levelBar()->isVisibleTo(&hero));
    EXPECT_EQ(hero.levelBar()->level(), Level(450));
    EXPECT_EQ(hero.levelBar()->level().number(), 3);
    // Without this second pass the geometries would still be the old ones, and the two comparisons
    // below would pass without proving anything.
    hero.layout()->activate();
    EXPECT_EQ(hero.nameLabel()->geometry(), name);
    EXPECT_EQ(hero.moodRow()->geometry(), mood);
}

// First checks the label as laid out in the hero, then the font rule by itself at that label's
// width, with a name that fits, one far too long and one slightly too long.
TEST_F(SettingsViewTest, ALongNameStaysOnOneLineShrinkingToSeventyPercentBeforeItIsCut)
{
    pet.clock.advance(1);
    const QString longName = QStringLiteral("Sir Reginald Fluffington the Third of Upper Whiskerton");
    model.choose(model.store().add(QImage(8, 8, QImage::Format_ARGB32_Premultiplied), longName, false, Species::cat).id);
    make();
    view->resize(SettingsView::size);
    view->layout()->activate();
    view->hero()->layout()->activate();
    ThemedLabel& name = *view->hero()->nameLabel();
    EXPECT_EQ(name.text(), longName);
    EXPECT_EQ(name.height(), name.sizeHint().height());   // one line
    // The size hint is the width the whole name would take, so a smaller width shows that the
    // layout was able to squeeze the label.
    EXPECT_LT(name.width(), name.sizeHint().width());     // no wider than the card leaves it
    const QFont full = name.font();
    const double width = name.width();
    // Pixel sizes are whole numbers, so the floor is rounded up to stay at or above the least
    // scale. At a scale of 0.7, a 24 px font would stop at 17 px, since 16.8 rounds up.
    const int least = int(std::ceil(full.pixelSize() * PetHero::leastNameScale));
    EXPECT_EQ(fittedFont(full, QStringLiteral("Dedur"), width, PetHero::leastNameScale).pixelSize(), full.pixelSize());
    // Even at the floor this name may be too wide; the font stops shrinking there and the rest is
    // left to cutting the text.
    EXPECT_EQ(fittedFont(full, longName, width, PetHero::leastNameScale).pixelSize(), least);
    // A name a little too long only shrinks as far as it must.
    QString slightly = QStringLiteral("Fluffington");
    // Adds letters until one more would pass 110% of the width. The name then needs roughly 91% of
    // the full size, which lies between the floor and no shrinking at all.
    while (QFontMetricsF(full).horizontalAdvance(slightly + QLatin1Char('s')) <= width * 1.1)
        slightly += QLatin1Char('s');
    const int fitted = fittedFont(full, slightly, width, PetHero::leastNameScale).pixelSize();
    EXPECT_LT(fitted, full.pixelSize());
    EXPECT_GT(fitted, least);
    EXPECT_LE(QFontMetricsF(fittedFont(full, slightly, width, PetHero::leastNameScale)).horizontalAdvance(slightly), width);
    keepRender(view->hero()->grab().toImage(), QStringLiteral("settings-hero-long-name"));
}

// The shortcut is sent to the window, not to the view, as it would arrive from a user. The 200 ms
// fade makes the change of rooms last long enough to be seen under way.
TEST_F(SettingsViewTest, ControlThreeSelectsFriendsAsAClickOnItsPillDoes)
{
    SettingsView& shown = present(std::chrono::milliseconds(200));
    TabPills& pills = *shown.pills();
    const QRect from = pills.highlight()->geometry();
    EXPECT_EQ(from, pills.pillRect(Tab::pet));
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(shown.tab(), Tab::friends);
    EXPECT_EQ(storedTab(), QStringLiteral("friends"));
    EXPECT_EQ(shown.room()->objectName(), QStringLiteral("friends"));
    EXPECT_TRUE(shown.isFading());
    // The one highlight slides over: part way there, then at rest behind the Friends pill.
    QTest::qWait(TabPills::slideMs / 3);
    // A third of the way through the slide, the highlight must lie strictly between its two
    // resting places; a jump would put it on one of them.
    const QRect between = pills.highlight()->geometry();
    EXPECT_GT(between.x(), from.x());
    EXPECT_LT(between.x(), pills.pillRect(Tab::friends).x());
    // The slide and the fade run on their own timers, so both must have ended before the next keys
    // are sent.
    ASSERT_TRUE(waitUntil([&] { return pills.highlight()->geometry() == pills.pillRect(Tab::friends) && !shown.isFading(); }, 2000));
    // The digit is the tab's place in the row of pills. Each tab here differs from the one shown
    // before it, so a shortcut that did nothing would be noticed.
    for (const auto& [digit, tab] : {std::pair{Qt::Key_1, Tab::pet}, std::pair{Qt::Key_2, Tab::petting}, std::pair{Qt::Key_4, Tab::account}}) {
        QTest::keyClick(window.get(), digit, Qt::ControlModifier);
        EXPECT_EQ(shown.tab(), tab);
    }
}

TEST_F(SettingsViewTest, ARoomsOwnStateGoesWithATabRoundTripAndWithClosingTheWindow)
{
    signIn();
    // Written before the view exists, so Account's room is the first one built and no other tab is
    // shown on the way.
    pet.defaults.setString(SettingsTabs::key, QStringLiteral("account"));
    SettingsView& shown = present();
    auto* first = qobject_cast<AccountRoom*>(shown.room());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(made[Tab::account], 1);   // the first showing keeps the room made with the view
    first->copyReport();
    EXPECT_EQ(first->copyButton()->text(), QStringLiteral("Copied"));

    // Away and back within the two seconds: a new room, whose button reads "Copy" again.
    shown.select(Tab::petting);
    shown.select(Tab::account);
    // From here on `first` may no longer be used: the room it points to has been deleted.
    deleteLeftRooms();
    auto* second = qobject_cast<AccountRoom*>(shown.room());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made[Tab::account], 2);
    EXPECT_FALSE(second->copied());
    EXPECT_EQ(second->copyButton()->text(), QStringLiteral("Copy"));
    second->copyReport();

    // Closed and opened again: the same tab, built afresh.
    const QPointer<QWidget> closed = second;
    window->close();
    // The same window is shown again, so the view and `shown` stay valid while only the room
    // inside is new.
    window->present();
    deleteLeftRooms();
    EXPECT_TRUE(closed.isNull());
    auto* third = qobject_cast<AccountRoom*>(shown.room());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(made[Tab::account], 3);
    EXPECT_FALSE(third->copied());
    EXPECT_EQ(third->copyButton()->text(), QStringLiteral("Copy"));
}

// The model is never told of the change. Closing and presenting are all that happens between it
// and the last check, so showing the window has to bring the model up to date.
TEST_F(SettingsViewTest, ShowingTheWindowRereadsTheLoginItem)
{
    SettingsView& shown = present();
    EXPECT_FALSE(model.launchesAtLogin());
    pet.loginItem.setEnabled(true);   // registered behind the model's back
    window->close();
    window->present();
    EXPECT_TRUE(model.launchesAtLogin());
    EXPECT_EQ(shown.room()->objectName(), QStringLiteral("pet"));
}

// Everything the rooms display is signed in, synced and loaded before the first window is made.
// Each appearance and tab then gets a window and an image of its own, such as settings-pet-dark.
TEST_F(SettingsViewTest, RendersEachTabLightAndDark)
{
    signIn();
    realRooms = true;
    startSync({defaultRecord(450)});
    loadPeople(3);
    for (const auto& [appearance, suffix] : {std::pair{Theme::Appearance::light, ""}, std::pair{Theme::Appearance::dark, "-dark"}}) {
        theme.setAppearance(appearance);
        for (const Tab tab : SettingsTabs::all) {
            // Stored before present(), so the view opens straight on this tab and the image
            // catches no change of rooms.
            pet.defaults.setString(SettingsTabs::key, SettingsTabs::rawValue(tab));
            SettingsView& shown = present();
            QApplication::processEvents();
            const QImage image = window->grab().toImage();
            keepRender(image, QStringLiteral("settings-") + SettingsTabs::rawValue(tab) + QString::fromLatin1(suffix));
            // The image is in device pixels: on a screen with a ratio of 2 it is twice the view's
            // size each way, so it is divided back before comparing.
            ASSERT_EQ(image.size() / image.devicePixelRatio(), SettingsView::size);
            // The paper reaches the window's corners, and the hero's card is lighter than it.
            const QColor paper = theme.colour(Theme::paper);
            EXPECT_EQ(image.pixelColor(2, image.height() - 3), paper);
            const QColor card = image.pixelColor(int(SettingsView::margins.left() + 200 * image.devicePixelRatio()),
                                                 int((SettingsView::margins.top() + 6) * image.devicePixelRatio()));
            EXPECT_NE(card, paper);
            // A room takes the whole width left between the view's margins and its own, whatever
            // its content would like to have.
            EXPECT_EQ(shown.room()->width(), SettingsView::size.width() - SettingsView::margins.left() - SettingsView::margins.right()
                                                 - SettingsView::roomMargins.left() - SettingsView::roomMargins.right());
            // Taken down before the next pass, because present() builds the new view before it
            // replaces the window, and two views would otherwise live over the same models for a
            // while.
            window.reset();
        }
    }
}
