/*
 * Drives the real menu panel with clicks, over a pet model and an account whose server answers are
 * scripted. Changes in the account, the pet store and the preferences reach the view through
 * events, so tests call settle() before looking at the result. States that are hard to bring about
 * are made by editing the view's facts and passing their content to present(). Buttons that leave
 * the menu only append a name to a list, which also shows whether the panel was still open at that
 * moment. Placement is tested apart from this, as plain rectangle arithmetic.
 */
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Menu/MenuPanel.h"
#include "App/Menu/MenuView.h"
#include "App/Services/Updates.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/Profile.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Pet/PetStore.h"
#include "tests/App/Panel/PetPanelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Renders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

using Op = ScriptedBackend::Op;

namespace {

// The tray icon's rectangle and the top left corner expected for the panel. An empty icon
// rectangle stands for an unknown icon.
struct PlaceCase {
    const char* name;
    QRect icon;
    QPoint at;
};
class MenuPanelPlacement : public testing::TestWithParam<PlaceCase> {};

// Fixed sizes keep the expected positions independent of the display the tests run on.
const QRect screen(0, 0, 1920, 1080);
const QSize panel(280, 140);
const Uuid me = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));

QImage picture(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Every plain text the view's labels show, for checking that a text is on screen.
QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    // isVisibleTo() asks whether the label would show if the root did, so labels in a hidden part
    // are left out even when the panel itself is closed.
    for (const ThemedLabel* label : root.findChildren<ThemedLabel*>())
        if (label->isVisibleTo(&root))
            texts << label->text();
    return texts;
}

// Finds a button by its whole text, passing over those in hidden parts, and gives nullptr when
// there is none. The button still belongs to the view.
QAbstractButton* button(const QWidget& root, const QString& text)
{
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(&root))
            return b;
    return nullptr;
}

// The panel over a pet model, a scripted account and the cloud models, with the actions counted
// together with whether the panel was still on screen when each ran.
struct MenuViewTest : testing::Test {
    // Members are built from top to bottom and destroyed in reverse. The fixture comes first
    // because the account, sync and updates use its defaults, and the panel comes last so that its
    // view goes before the models, theme and font it was given.
    PetPanelFixture pet;
    PetModel& model = pet.make();
    ScriptedBackend backend;
    Account account{backend, pet.defaults};
    PetSync sync{backend, model.store(), pet.defaults, pet.clock};
    XPReporter xp{backend, [] { return std::vector<Uuid>{}; }};
    Updates updates{pet.defaults, pet.session};
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    QStringList actions;
    // Stays null until the panel exists, because the recorded actions are made before it and look
    // at this pointer when they run.
    MenuPanel* host = nullptr;
    std::unique_ptr<MenuPanel> panelWindow;

    MenuViewTest()
    {
        theme.setAppearance(Theme::Appearance::light);
        // Makes an action that appends its name, with " open" added if the panel is visible at
        // that moment. The order of closing and acting can so be read from the list.
        const auto record = [this](const char* name) {
            return [this, name] { actions << QString::fromLatin1(name) + (host && host->isVisible() ? QStringLiteral(" open") : QString()); };
        };
        panelWindow = std::make_unique<MenuPanel>(
            theme, new MenuView({theme, font, pet.services(), account, sync, xp, updates},
                                {record("settings"), record("sign in"), record("update"), record("quit")}));
        host = panelWindow.get();
    }
    MenuView& view() const { return host->view(); }

    void open()
    {
        // An empty rectangle means that there is no known icon, so the panel takes its place at
        // the top right.
        host->popUp({});
        PetModelFixture::settle();
    }
    // Signs in by restoring a saved session instead of going through the code. The session and the
    // profile answer must be in place before restore() asks for them.
    void signIn()
    {
        backend.setSavedSession(CloudSession{me, QStringLiteral("rue@example.com")});
        backend.answer<Op::profile>(Profile{me, QStringLiteral("rue"), 3, false});
        account.restore();
        PetModelFixture::settle();
        ASSERT_EQ(account.state(), Account::State::signedIn());
    }
    // Grabs the panel in both appearances and puts the light one back, so later checks in the same
    // test start from the fixture's setting.
    void render(const QString& name)
    {
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            theme.setAppearance(appearance);
            PetModelFixture::settle();
            const QImage image = host->grab().toImage();
            keepRender(image, name + (appearance == Theme::Appearance::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
            // The image is measured in device pixels, so its width is divided by the pixel ratio
            // before it is compared with the width in points.
            EXPECT_EQ(image.width() / image.devicePixelRatio(), MenuView::width);
            // The paper shows at the lower corner, under the footer or the prompt.
            const QPoint corner(2, int(image.height() - 3 * image.devicePixelRatio()));
            EXPECT_EQ(image.pixelColor(corner).rgb(), theme.colour(Theme::paper).rgb()) << name.toStdString();
        }
        theme.setAppearance(Theme::Appearance::light);
    }
};

}   // namespace

TEST_P(MenuPanelPlacement, SitsNextToTheIconInsideTheScreen)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(MenuPanel::placement(c.icon, panel, screen), QRect(c.at, panel));
}

// The panel is centred on the icon with a gap of 6, then moved inside the screen. For the first
// row x is 1000 + 12 - 140 = 872 and y is 24 + 6 = 30; for the bottom icon y is 1056 - 140 - 6 =
// 910. The icon at the right would give 1770, so x is held at 1920 - 280 = 1640, and the one at
// the left would give -128, so x is 0. Without an icon the gap is kept from the top and right
// edges: 1634 and 6.
INSTANTIATE_TEST_SUITE_P(Cases, MenuPanelPlacement,
                         testing::Values(PlaceCase{"UnderAnIconAtTheTop", {1000, 0, 24, 24}, {872, 30}},
                                         PlaceCase{"AboveAnIconAtTheBottom", {1000, 1056, 24, 24}, {872, 910}},
                                         PlaceCase{"KeptFromTheRightEdge", {1900, 0, 20, 24}, {1640, 30}},
                                         PlaceCase{"KeptFromTheLeftEdge", {0, 1056, 24, 24}, {0, 910}},
                                         PlaceCase{"TopRightWithoutAnIcon", {}, {1634, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuViewTest, SignedOutItAsksForASignInAndClosesBeforeOpeningTheWindow)
{
    open();
    EXPECT_TRUE(view().signInPrompt()->isVisible());
    EXPECT_FALSE(view().signedInPanel()->isVisible());
    EXPECT_EQ(shownTexts(view()), QStringList{QStringLiteral("Sign in to wake your pet")});
    render(QStringLiteral("menu-signed-out"));

    QTest::mouseClick(button(view(), QStringLiteral("Sign In…")), Qt::LeftButton);
    EXPECT_FALSE(host->isVisible());
    open();
    QTest::mouseClick(button(view(), QStringLiteral("Quit")), Qt::LeftButton);
    // "sign in" has no " open" after it, so the panel had closed before the action ran; Quit runs
    // with the panel still up.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("sign in"), QStringLiteral("quit open")}));
}

TEST_F(MenuViewTest, SignedInEveryPartShowsInBothAppearances)
{
    signIn();
    model.store().add(picture(Qt::darkCyan), QStringLiteral("<b>Rex</b>"), false, Species::dog);
    open();
    // Starts from the view's own facts, so fields that are not overwritten, such as the pets and
    // the mood, still come from the models.
    MenuFacts facts = view().facts();
    facts.afk = true;
    facts.sensor = LightSensor::Status::lidClosed();
    facts.level = Level(250);
    facts.petPosition = QStringLiteral("100,200");
    facts.hasUpdater = true;
    facts.canCheckForUpdates = true;
    view().present(menuContent(facts));
    PetModelFixture::settle();
    render(QStringLiteral("menu-signed-in"));

    const QStringList texts = shownTexts(view());
    for (const char* text : {"Dedur", "Show Dedur", "Purr", "Wandered off", "Lid closed", "AFK detected, XP cut to 1/10",
                             "Lift your hand for 3 seconds to reset."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(view().updateButton()->isVisible());
    // The built-in pet and Rex. The add tile is reached through addTile() and is not counted here.
    ASSERT_EQ(view().avatars().size(), 2U);
    EXPECT_EQ(view().avatars()[0]->accessibleName(), QStringLiteral("Dedur, out now"));
    EXPECT_EQ(view().avatars()[1]->accessibleName(), QStringLiteral("<b>Rex</b>"));
    EXPECT_EQ(view().moodRow()->accessibleName(), QStringLiteral("Dedur is ") + model.moodLabel());

    // The quiet panel: no notice, warning, wandered-off row or update icon.
    view().refresh();
    // The refresh builds the content from the models again, which drops the values set by hand
    // above. The notice stays visible during its fade, so this waits for it before the picture is
    // taken.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view().afkNotice()->isVisible(); }, 2000));   // it fades out
    render(QStringLiteral("menu-signed-in-quiet"));
    EXPECT_FALSE(view().sensorWarning()->isVisible());
    EXPECT_FALSE(view().wanderedOffRow()->isVisible());
    EXPECT_FALSE(view().updateButton()->isVisible());
}

TEST_F(MenuViewTest, ChoosingFlippingAndRecenteringLeaveThePanelOpen)
{
    signIn();
    // Added before the panel opens, so the pet has a tile from the start; its identifier is kept
    // to compare with the stored choice.
    const Uuid rex = model.store().add(picture(Qt::darkCyan), QStringLiteral("Rex"), false, Species::dog).id;
    pet.defaults.setString(Preferences::petPositionKey, QStringLiteral("100,200"));
    open();
    ASSERT_TRUE(view().wanderedOffRow()->isVisible());

    // Index 0 is the built-in pet, so index 1 is the one just added.
    QTest::mouseClick(view().avatars()[1], Qt::LeftButton);
    PetModelFixture::settle();
    EXPECT_EQ(Preferences::activePet(pet.defaults), rex);
    EXPECT_EQ(view().avatars()[1]->accessibleName(), QStringLiteral("Rex, out now"));
    EXPECT_TRUE(shownTexts(view()).contains(QStringLiteral("Happy sounds")));   // the dog is out

    QTest::mouseClick(view().purrSwitch(), Qt::LeftButton);
    // The preference is the same whether the switch is titled "Purr" or "Happy sounds"; only the
    // title follows the species.
    EXPECT_TRUE(pet.defaults.boolean(Preferences::purrKey));
    QTest::mouseClick(view().showPetSwitch(), Qt::LeftButton);
    EXPECT_FALSE(pet.defaults.boolean(Preferences::showPetKey));

    QTest::mouseClick(button(view(), QStringLiteral("Recenter")), Qt::LeftButton);
    PetModelFixture::settle();
    // Recentering removes the stored position, and the row disappears because of that.
    EXPECT_EQ(pet.defaults.string(Preferences::petPositionKey), QString());
    EXPECT_FALSE(view().wanderedOffRow()->isVisible());
    EXPECT_TRUE(host->isVisible());
    // None of these clicks may run an action that leads out of the menu.
    EXPECT_TRUE(actions.isEmpty());
}

// A panel above its icon has to move up when it grows, while one below keeps its top edge. Both
// directions are tried, since resizing alone would keep the top in place and cover a tray at the
// bottom.
TEST_F(MenuViewTest, StaysAgainstTheTrayIconAsItGrowsAndShrinks)
{
    signIn();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool bottom : {true, false}) {
        SCOPED_TRACE(bottom ? "a tray at the bottom" : "a tray at the top");
        // QRect::bottom() is the last row inside, so bottom() + 1 - 24 puts an icon of 24 points
        // flush with the lower edge. Being at the middle of the screen, it keeps the side limits
        // out of play.
        const QRect icon(area.center().x(), bottom ? area.bottom() + 1 - 24 : area.top(), 24, 24);
        host->popUp(icon);
        PetModelFixture::settle();
        // Reads the geometry anew on each call, so the same check serves before growing, after it
        // and after shrinking.
        const auto against = [&] {
            const QRect g = host->geometry();
            return area.contains(g)
                   && (bottom ? g.bottom() + 1 + MenuPanel::gap == icon.top() : g.top() == icon.bottom() + 1 + MenuPanel::gap);
        };
        EXPECT_TRUE(against());
        const int before = host->height();
        // Raising the minimum height stands in for a new row, with a known growth of 80 that can
        // be checked exactly.
        view().setMinimumHeight(before + 80);   // a row comes
        PetModelFixture::settle();
        EXPECT_EQ(host->height(), before + 80);
        EXPECT_TRUE(against()) << "grown";
        view().setMinimumHeight(0);   // and goes
        PetModelFixture::settle();
        EXPECT_EQ(host->height(), before);
        EXPECT_TRUE(against()) << "shrunk";
        // Hidden so that the next round opens the panel afresh at the other edge.
        host->hide();
    }
}

TEST_F(MenuViewTest, SettingsClosesThePanelFirstAndOpensAlsoWhenThePanelIsNotShown)
{
    signIn();
    open();
    QTest::mouseClick(button(view(), QStringLiteral("Settings")), Qt::LeftButton);
    EXPECT_FALSE(host->isVisible());
    // click() triggers the button directly, without a mouse event, so it also works on a hidden
    // panel. The button is still found because its visibility is judged relative to the view.
    button(view(), QStringLiteral("Settings"))->click();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("settings"), QStringLiteral("settings")}));
}

TEST_F(MenuViewTest, WhileAPhotoIsImportedTheAddTileCannotBePressed)
{
    signIn();
    open();
    MenuFacts facts = view().facts();
    EXPECT_EQ(view().avatars().size(), 1U);   // no library pets: the built-in pet and the add tile
    EXPECT_TRUE(view().addTile()->isEnabled());
    EXPECT_EQ(view().addTile()->accessibleName(), QStringLiteral("Add a pet from a photo"));
    facts.importing = true;
    view().present(menuContent(facts));
    // The flag only disables the tile: it is set through the content, without a real import
    // running.
    EXPECT_FALSE(view().addTile()->isEnabled());
    facts.hasUpdater = true;   // an updater that cannot check now
    view().present(menuContent(facts));
    // The updater is there but cannot check, so the icon stays in place and is merely disabled.
    EXPECT_TRUE(view().updateButton()->isVisible());
    EXPECT_FALSE(view().updateButton()->isEnabled());
}

TEST_F(MenuViewTest, SigningOutTurnsThePanelIntoThePrompt)
{
    signIn();
    open();
    EXPECT_TRUE(view().signedInPanel()->isVisible());
    // Nothing calls refresh() after this, so the switch to the prompt shows that the view follows
    // the account by itself.
    backend.endSession();
    PetModelFixture::settle();
    EXPECT_TRUE(view().signInPrompt()->isVisible());
    EXPECT_FALSE(view().signedInPanel()->isVisible());
}
