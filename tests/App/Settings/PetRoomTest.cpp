/*
 * Runs the pet settings room against a pet model with its store, a pet sync that talks to a
 * scripted backend, and a defaults store. Clicks, slider moves, drops and menu actions go in
 * through the room's widgets; the tests then read the defaults, the store or the sync, and check
 * that tiles, captions and switches have followed. Changes written to the defaults from outside
 * must reach the open room too. Pets, server answers and preferences meant to be there from the
 * start are set up before the room is built. Captions and rounding are tested separately through
 * static functions.
 */
#include "App/Controls/ErrorLine.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/PetRoom.h"
#include "App/Settings/RenameDialog.h"
#include "App/Settings/RoomSlider.h"
#include "App/Settings/TileGrid.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Pet/PetStore.h"
#include "tests/App/Controls/Stage.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

using Op = ScriptedBackend::Op;

namespace {

// The parse result is dereferenced unchecked, so these literals have to remain well-formed UUIDs.
const Uuid owner = *Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"));
// An id that no pet in the library has, used as an active pet that cannot be found.
const Uuid stranger = *Uuid::parse(std::string_view("BBBBBBBB-0000-4000-8000-0000000000BB"));
// On the server the built-in pet has a record with an id of its own, while the room refers to that
// pet by having no id at all.
const Uuid defaultRecordID = *Uuid::parse(std::string_view("DDDDDDDD-0000-4000-8000-0000000000DD"));
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// A solid square. The side length survives an import and can tell one picture from another.
QImage picture(QColor colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// ---- Pure rules ----

struct QuantiseCase {
    // The value as the slider gives it, followed by the one expected in the defaults.
    double set;
    double stored;
};
class HeightQuantising : public testing::TestWithParam<QuantiseCase> {};
class OpacityQuantising : public testing::TestWithParam<QuantiseCase> {};

struct CaptionCase {
    const char* name;
    // No value means that nothing is stored under the key.
    std::optional<double> stored;
    const char* caption;
};
class SizeCaption : public testing::TestWithParam<CaptionCase> {};
class OpacityCaption : public testing::TestWithParam<CaptionCase> {};

// ---- The room over a pet model, a started pet sync and the defaults ----

struct PetRoomTest : testing::Test {
    // The order of the members matters: the model and sync are built from what stands above them,
    // and destruction runs in reverse.
    PetModelFixture pet;
    PetModel& model = pet.make();
    // Has to stand before the sync, which is constructed with it.
    ScriptedBackend backend;
    PetSync sync{backend, model.store(), pet.defaults, pet.clock};
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    DefaultPetImage defaultPet;
    // Last, so that the room is destroyed before the model, sync, theme and default picture it was
    // given.
    std::unique_ptr<PetRoom> room;

    // Fixes the appearance, so that the colours do not follow the system's setting.
    PetRoomTest() { theme.setAppearance(Theme::Appearance::light); }

    // Builds the room from the state at this moment; a second call would replace the first room
    // and leave references to it dangling.
    PetRoom& make()
    {
        room = std::make_unique<PetRoom>(PetRoom::Services{theme, font, model, sync, pet.defaults, defaultPet});
        // A widget without a height for its width reports a value of 0 or less; 700 then stands in
        // so that the room still gets a usable size.
        room->resize(452, room->heightForWidth(452) > 0 ? room->heightForWidth(452) : 700);
        return *room;
    }
    // Moves the test clock on by one second first, so that pets added one after another do not
    // share the same moment.
    Uuid add(const QString& name, QColor colour = Qt::darkCyan)
    {
        pet.clock.advance(1);
        return model.store().add(picture(colour), name, false, Species::dog).id;
    }
    // The backend's answer is queued before the sync starts, because starting asks for the pets.
    // Live XP is set afterwards, on the running sync. A failed assertion only leaves this helper,
    // so the calling test would carry on without the live XP.
    void startSync(std::vector<ServerPet> server, double liveXP = 0)
    {
        model.store().setOwner(owner);
        backend.answer<Op::pets>(std::move(server));
        Started<> started(sync.start(owner));
        ASSERT_TRUE(started.waitDone());
        sync.setLiveXP(liveXP);
    }
    // A server pet of the photo kind; its fixed name does not need to match the local pet, since
    // the two are joined by id.
    static ServerPet photo(const Uuid& id, std::int64_t xp)
    {
        return {id, ServerPet::Kind::photo, QStringLiteral("Photo"), Species::dog, false, std::nullopt, xp, std::nullopt};
    }
    // The server's entry for the built-in pet, which carries the XP that pet has earned.
    static ServerPet defaultRecord(std::int64_t xp)
    {
        return {defaultRecordID, ServerPet::Kind::defaultPet, QStringLiteral("Pet"), Species::unknown, false, std::nullopt, xp, std::nullopt};
    }
    // One flag for each pet tile in grid order, with the built-in pet first. Comparing the whole
    // list also catches two tiles selected at once.
    std::vector<bool> selection() const
    {
        std::vector<bool> selected;
        for (PetTile* tile : room->petTiles())
            selected.push_back(tile->content().selected);
        return selected;
    }
    // Writes a real file into the fixture's folder. Qt picks the picture format from the suffix of
    // the name.
    std::filesystem::path photoFile(const char* name, int side)
    {
        const std::filesystem::path file = pet.root / name;
        picture(QColor(200, 120, 60), side).save(QString::fromStdString(file.string()));
        return file;
    }
};

}   // namespace

TEST_P(HeightQuantising, StoresWholeTens)
{
    // Rounds to the nearest ten with halves going up: 64.99 gives 60, 65 gives 70 and 155 gives
    // 160.
    EXPECT_EQ(PetRoom::quantisedHeight(GetParam().set), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeightQuantising,
                         testing::Values(QuantiseCase{60, 60}, QuantiseCase{64.99, 60}, QuantiseCase{65, 70}, QuantiseCase{104.9, 100},
                                         QuantiseCase{155, 160}, QuantiseCase{160, 160}));

TEST_P(OpacityQuantising, StoresTwentieths)
{
    // Twentieths such as 0.35 have no exact binary form, hence the small tolerance. 0.324 is 6.48
    // steps and becomes 6 or 0.3, while 0.325 is 6.5 steps and becomes 7 or 0.35.
    EXPECT_NEAR(PetRoom::quantisedOpacity(GetParam().set), GetParam().stored, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpacityQuantising,
                         testing::Values(QuantiseCase{0.3, 0.3}, QuantiseCase{0.324, 0.3}, QuantiseCase{0.325, 0.35}, QuantiseCase{0.333, 0.35},
                                         QuantiseCase{0.86, 0.85}, QuantiseCase{0.99, 1}, QuantiseCase{1, 1}));

// The caption cuts off the fraction and does not round to tens, so a stored 104.9 reads 104.
TEST_P(SizeCaption, TruncatesTheStoredHeight)
{
    EXPECT_EQ(PetRoom::sizeCaption(GetParam().stored), QString::fromUtf8(GetParam().caption));
}

// Missing, NaN, infinite and very large values read as the default of 100. The value
// 9223372036854775808 is 2 to the power of 63, the first one too large for a signed 64-bit
// integer; converting it would be undefined, so the range has to be checked before the cast.
INSTANTIATE_TEST_SUITE_P(Cases, SizeCaption,
                         testing::Values(CaptionCase{"Least", 60, "60 points tall"}, CaptionCase{"Greatest", 160, "160 points tall"},
                                         CaptionCase{"Default", 100, "100 points tall"}, CaptionCase{"NotATen", 104.9, "104 points tall"},
                                         CaptionCase{"Missing", std::nullopt, "100 points tall"},
                                         CaptionCase{"NotANumber", notANumber, "100 points tall"}, CaptionCase{"Infinite", infinite, "100 points tall"},
                                         CaptionCase{"NegativeInfinite", -infinite, "100 points tall"},
                                         CaptionCase{"BeyondWholeNumbers", 1e300, "100 points tall"},
                                         CaptionCase{"JustBeyondWholeNumbers", 9223372036854775808.0, "100 points tall"},
                                         CaptionCase{"FarBelow", -1e300, "100 points tall"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OpacityCaption, RoundsTheStoredOpacityToAPercentage)
{
    EXPECT_EQ(PetRoom::opacityCaption(GetParam().stored), QString::fromUtf8(GetParam().caption));
}

// Here the percentage is rounded: 0.005 is 0.5 percent and reads 1%. 1e17 would itself fit into a
// 64-bit integer, but a hundred times that does not, so the range check has to apply to the
// product.
INSTANTIATE_TEST_SUITE_P(Cases, OpacityCaption,
                         testing::Values(CaptionCase{"Least", 0.3, "30%"}, CaptionCase{"Whole", 1, "100%"}, CaptionCase{"Step", 0.85, "85%"},
                                         CaptionCase{"Third", 0.333, "33%"}, CaptionCase{"Half", 0.005, "1%"},
                                         CaptionCase{"NotANumber", notANumber, "100%"}, CaptionCase{"Infinite", infinite, "100%"},
                                         CaptionCase{"BeyondWholeNumbers", 1e17, "100%"}, CaptionCase{"FarBelow", -1e300, "100%"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Levels ----

struct LevelCase {
    const char* name;
    // Which pet is chosen for the screen; unknown is an id that the library does not hold.
    enum class Active { builtIn, first, second, unknown } active;
    // Whose level is asked for, independent of which pet is on screen.
    enum class Of { builtIn, first, second } of;
    // Whether the server's list includes a record for the built-in pet.
    bool withDefaultRecord;
    std::optional<std::int64_t> xp;   // of the level shown, none for no badge
};
// The room's fixture is already a test class, so only the parameter interface is added to it.
class PetRoomLevels : public PetRoomTest, public testing::WithParamInterface<LevelCase> {};

// The server knows the first pet (250 XP) and, in most cases, the built-in pet's record (1200 XP);
// 30.7 XP are earned and not yet reported.
TEST_P(PetRoomLevels, LiveForThePetOnScreenAndFromTheServerForTheOthers)
{
    const LevelCase& c = GetParam();
    const Uuid first = add(QStringLiteral("First"));
    // This pet is left out of the server's list, so there is no XP for it to start from.
    const Uuid second = add(QStringLiteral("Second"));
    std::vector<ServerPet> server{photo(first, 250)};
    if (c.withDefaultRecord)
        server.push_back(defaultRecord(1200));
    startSync(server, 30.7);
    // Guards the setup: the sync must have kept both pets, including the one that the server does
    // not know.
    ASSERT_TRUE(model.store().pet(first) && model.store().pet(second));
    using A = LevelCase::Active;
    switch (c.active) {
    // Nothing is stored, which is how the built-in pet is chosen.
    case A::builtIn: break;
    case A::first: Preferences::setActivePet(pet.defaults, first); break;
    case A::second: Preferences::setActivePet(pet.defaults, second); break;
    // The room is built with an active id that no pet has and must treat the built-in pet as the
    // one on screen.
    case A::unknown: Preferences::setActivePet(pet.defaults, stranger); break;
    }
    PetRoom& shown = make();
    using O = LevelCase::Of;
    // The built-in pet is asked for with no id, the photo pets with theirs.
    const std::optional<Uuid> of = c.of == O::builtIn ? std::nullopt : std::optional(c.of == O::first ? first : second);
    const std::optional<Level> level = shown.level(of);
    // An assertion, because the level is dereferenced below and has to exist when XP is expected.
    ASSERT_EQ(level.has_value(), c.xp.has_value());
    if (c.xp) {
        EXPECT_EQ(level->xp(), *c.xp);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PetRoomLevels,
    testing::Values(LevelCase{"BuiltInOnScreenIsLive", LevelCase::Active::builtIn, LevelCase::Of::builtIn, true, 1230},
                    LevelCase{"OtherPetShowsItsServerLevel", LevelCase::Active::builtIn, LevelCase::Of::first, true, 250},
                    LevelCase{"PetTheServerLacksHasNone", LevelCase::Active::builtIn, LevelCase::Of::second, true, std::nullopt},
                    LevelCase{"PhotoPetOnScreenIsLive", LevelCase::Active::first, LevelCase::Of::first, true, 280},
                    LevelCase{"BuiltInOffScreenShowsItsRecord", LevelCase::Active::first, LevelCase::Of::builtIn, true, 1200},
                    LevelCase{"UnknownPetOnScreenHasNone", LevelCase::Active::second, LevelCase::Of::second, true, std::nullopt},
                    LevelCase{"HiddenActivePetCountsAsTheBuiltIn", LevelCase::Active::unknown, LevelCase::Of::builtIn, true, 1230},
                    LevelCase{"NoRecordNoBadge", LevelCase::Active::first, LevelCase::Of::builtIn, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Tiles ----

TEST_F(PetRoomTest, WithoutPhotoPetsTheGridHoldsTheBuiltInPetSelectedAndTheAddTile)
{
    PetRoom& shown = make();
    // The grid counts the add tile, petTiles() does not, so the two sizes differ by one.
    EXPECT_EQ(shown.grid()->tiles().size(), 2u);
    ASSERT_EQ(shown.petTiles().size(), 1u);
    EXPECT_EQ(shown.petTiles()[0]->content().name, QStringLiteral("Dedur"));
    EXPECT_EQ(selection(), std::vector<bool>{true});
    EXPECT_EQ(shown.grid()->tiles().back(), shown.adoptTile());
    // The picture is drawn on its first use, and building the room with the built-in tile counts
    // as one.
    EXPECT_TRUE(defaultPet.isDrawn());
    EXPECT_EQ(shown.adoptTile()->content().title, QStringLiteral("Add from a photo"));
    EXPECT_EQ(shown.adoptTile()->content().detail, QStringLiteral("or drop one here"));
    EXPECT_EQ(shown.adoptTile()->content().symbol, QStringLiteral("plus.circle.fill"));
}

TEST_F(PetRoomTest, TilesFollowTheLibraryOrderAndTheChosenPet)
{
    const Uuid older = add(QStringLiteral("Older"));
    const Uuid newer = add(QStringLiteral("Newer"));
    Preferences::setActivePet(pet.defaults, stranger);   // not in the library: the built-in pet is out
    PetRoom& shown = make();
    std::vector<QString> names;
    for (PetTile* tile : shown.petTiles())
        names.push_back(tile->content().name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Dedur"), QStringLiteral("Older"), QStringLiteral("Newer")}));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));

    // The tiles are clicked well inside, since clicks in the rounded corners do not count.
    QTest::mouseClick(shown.petTiles()[2], Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(Preferences::activePet(pet.defaults), newer);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    QTest::mouseClick(shown.petTiles()[0], Qt::LeftButton, {}, QPoint(60, 60));
    // Choosing the built-in pet clears the preference instead of storing an id for it.
    EXPECT_EQ(Preferences::activePet(pet.defaults), std::nullopt);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    (void)older;
}

TEST_F(PetRoomTest, TheGridFitsAsManyColumnsOfAtLeast132PointsAsItCan)
{
    // Two columns of 132 and one gap of 12 need 276 points, so 275 gives one column. A width of
    // 452 holds three, which need 420, but not four, which need 564. Below 132 there is still one
    // column.
    EXPECT_EQ(TileGrid::columns(452, PetRoom::leastColumnWidth, PetRoom::gridSpacing), 3);
    EXPECT_EQ(TileGrid::columns(131, PetRoom::leastColumnWidth, PetRoom::gridSpacing), 1);
    EXPECT_EQ(TileGrid::columns(275, PetRoom::leastColumnWidth, PetRoom::gridSpacing), 1);
    EXPECT_EQ(TileGrid::columns(276, PetRoom::leastColumnWidth, PetRoom::gridSpacing), 2);
    add(QStringLiteral("One"));
    add(QStringLiteral("Two"));
    add(QStringLiteral("Three"));
    PetRoom& shown = make();
    // The tiles get their final places only once the room is shown and the pending layout events
    // have run.
    shown.show();
    QApplication::processEvents();
    const auto& tiles = shown.grid()->tiles();
    // The built-in pet, three photo pets and the add tile: three in the first row and two in the
    // second.
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[0]->geometry().top(), tiles[2]->geometry().top());
    // The bottom of a QRect is the last row inside it, one less than the true edge; the margin of
    // 2 allows for that.
    EXPECT_GT(tiles[3]->geometry().top(), tiles[2]->geometry().bottom() + PetRoom::gridSpacing - 2);
    // The right edge of a QRect is likewise the last column inside it, so one is subtracted to get
    // the gap itself.
    EXPECT_EQ(tiles[1]->geometry().left() - tiles[0]->geometry().right() - 1, PetRoom::gridSpacing);
    EXPECT_GE(tiles[0]->width(), PetRoom::leastColumnWidth);
}

// ---- The "On screen" card ----

TEST_F(PetRoomTest, SlidersStoreQuantisedValuesAndTheCaptionsFollow)
{
    PetRoom& shown = make();
    EXPECT_EQ(shown.sizeRow()->caption()->text(), QStringLiteral("100 points tall"));
    EXPECT_EQ(shown.opacityRow()->caption()->text(), QStringLiteral("100%"));
    // The track runs from 60 to 160, so 0.443 of it is 60 + 44.3 = 104.3, which is stored as 100.
    shown.sizeSlider()->setValue(RoomSlider::steps * 443 / 1000);   // 104.3 points
    EXPECT_EQ(pet.defaults.number(Preferences::petHeightKey), 100);
    shown.sizeSlider()->setValue(RoomSlider::steps * 46 / 100);     // 106 points
    EXPECT_EQ(pet.defaults.number(Preferences::petHeightKey), 110);
    EXPECT_EQ(shown.sizeRow()->caption()->text(), QStringLiteral("110 points tall"));
    EXPECT_NEAR(shown.sizeSlider()->number(), 110, 1e-9) << "the knob jumps to the stored value";
    // Opacity runs from 0.3 to 1, so 0.79 of the track is 0.3 + 0.553 = 0.853, which is stored as
    // 0.85.
    shown.opacitySlider()->setValue(RoomSlider::steps * 79 / 100);  // 0.853
    EXPECT_NEAR(pet.defaults.number(Preferences::petOpacityKey), 0.85, 1e-12);
    EXPECT_EQ(shown.opacityRow()->caption()->text(), QStringLiteral("85%"));

    // Only the sliders round to steps. Values written by others stay as they are, and the caption
    // tells the stored number: 104, not 100.
    pet.defaults.setNumber(Preferences::petHeightKey, 104.9);   // from elsewhere, not a ten
    pet.defaults.setNumber(Preferences::petOpacityKey, 0.333);
    EXPECT_EQ(shown.sizeRow()->caption()->text(), QStringLiteral("104 points tall"));
    EXPECT_EQ(shown.opacityRow()->caption()->text(), QStringLiteral("33%"));
}

TEST_F(PetRoomTest, AStoredSizeOrOpacityBeyondTheWholeNumbersIsCaptionedFromTheDefault)
{
    // Stored before the room exists, so the first display has to cope with these values.
    pet.defaults.setNumber(Preferences::petHeightKey, 1e300);
    pet.defaults.setNumber(Preferences::petOpacityKey, -1e300);
    PetRoom& shown = make();
    EXPECT_EQ(shown.sizeRow()->caption()->text(), QStringLiteral("100 points tall"));
    EXPECT_EQ(shown.opacityRow()->caption()->text(), QStringLiteral("100%"));
    // Caption and knob treat the same value differently: the caption falls back to the default,
    // the knob is held at the greatest height.
    EXPECT_NEAR(shown.sizeSlider()->number(), 160, 1e-9) << "the knob stays at the end of its track";
    // Text under a number's key counts as no value, so now the knob goes to the default of 100 as
    // well.
    pet.defaults.setString(Preferences::petHeightKey, QStringLiteral("tall"));
    EXPECT_EQ(shown.sizeRow()->caption()->text(), QStringLiteral("100 points tall"));
    EXPECT_NEAR(shown.sizeSlider()->number(), 100, 1e-9);
}

TEST_F(PetRoomTest, IdleAnimationsShowTheInverseOfStill)
{
    PetRoom& shown = make();
    // With nothing stored the pet is not still, so the switch starts on.
    EXPECT_TRUE(shown.idleSwitch()->isChecked());
    QTest::mouseClick(shown.idleSwitch(), Qt::LeftButton);
    // The preference says still while the switch says animated, so a click that turns the switch
    // off has to store true.
    EXPECT_TRUE(pet.defaults.boolean(Preferences::stillKey));
    EXPECT_FALSE(shown.idleSwitch()->isChecked());
    QTest::mouseClick(shown.idleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(pet.defaults.boolean(Preferences::stillKey));
    // Written from outside, not through the switch, and the switch follows.
    pet.defaults.setBoolean(Preferences::stillKey, true);
    EXPECT_FALSE(shown.idleSwitch()->isChecked());
}

TEST_F(PetRoomTest, RecenterIsEnabledOnlyOnceThePetHasAPlaceOfItsOwn)
{
    PetRoom& shown = make();
    EXPECT_FALSE(shown.recenterButton()->isEnabled());
    // The button reacts to the stored place, with the room already open.
    Preferences::setPetPosition(pet.defaults, QPointF(300, 500));
    EXPECT_TRUE(shown.recenterButton()->isEnabled());
    shown.show();
    QTest::mouseClick(shown.recenterButton(), Qt::LeftButton);
    // Recentring leaves no stored place behind, and that is what disables the button again.
    EXPECT_EQ(pet.defaults.string(Preferences::petPositionKey), QString());
    EXPECT_FALSE(shown.recenterButton()->isEnabled());
}

TEST_F(PetRoomTest, ShowAndOpenAtLoginFollowTheirState)
{
    PetRoom& shown = make();
    EXPECT_EQ(shown.showRow()->title()->text(), QStringLiteral("Show Dedur"));
    QTest::mouseClick(shown.showSwitch(), Qt::LeftButton);
    EXPECT_FALSE(pet.defaults.boolean(Preferences::showPetKey));
    // Visibility is asked relative to the room because the room itself is not shown in this test,
    // and plain isVisible() would be false for any child.
    EXPECT_FALSE(shown.loginRow()->caption()->isVisibleTo(&shown));
    QTest::mouseClick(shown.loginSwitch(), Qt::LeftButton);
    // Whether the login item can be registered depends on the system running the test. The room is
    // therefore compared with the model's own state and error, not with fixed values.
    EXPECT_EQ(shown.loginSwitch()->isChecked(), model.launchesAtLogin());
    EXPECT_EQ(shown.loginRow()->caption()->isVisibleTo(&shown), model.loginItemError().has_value());
}

// ---- Drops ----

TEST_F(PetRoomTest, ADropOfThreeFilesImportsOnlyTheFirst)
{
    PetRoom& shown = make();
    shown.show();
    QMimeData files;
    // The pictures have sides of 12, 24 and 36, so the width of the imported one tells which file
    // was taken.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(photoFile("first.png", 12).string())),
                   QUrl::fromLocalFile(QString::fromStdString(photoFile("second.png", 24).string())),
                   QUrl::fromLocalFile(QString::fromStdString(photoFile("third.png", 36).string()))});
    // Qt delivers a drop after an enter event; sending both in that order lets the highlight be
    // checked in between.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.grid(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(shown.dropTargeted());
    EXPECT_EQ(AdoptTile::shownSymbol(shown.adoptTile()->content()), QStringLiteral("arrow.down.circle.fill"));

    // Holds the import so that the state while it is running can be examined before it finishes.
    pet.pictures.hold = true;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.grid(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The highlight ends with the drop itself and does not wait for the import.
    EXPECT_FALSE(shown.dropTargeted());
    EXPECT_TRUE(model.importing());
    EXPECT_FALSE(shown.adoptTile()->isEnabled());
    EXPECT_EQ(AdoptTile::shownTitle(shown.adoptTile()->content()), QStringLiteral("Cutting out…"));

    QDropEvent again(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.grid(), &again);   // while the import runs: accepted, ignored by the model
    pet.pictures.released.release(2);
    ASSERT_TRUE(waitUntil([this] { return !model.importing(); }, 5000));
    PetModelFixture::settle();
    // Three files in the first drop and a second drop during the import still add up to one pet.
    ASSERT_EQ(model.store().pets().size(), 1u);
    EXPECT_EQ(model.store().image(model.store().pets()[0].id)->width(), 12);
    EXPECT_EQ(shown.petTiles().size(), 2u);
    // A finished import also becomes the chosen pet.
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));

    // Data without any file is refused, in contrast to the drop during an import, which is
    // accepted and has no effect.
    QMimeData none;
    QDropEvent empty(QPointF(20, 20), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.grid(), &empty);
    EXPECT_FALSE(empty.isAccepted());
}

TEST_F(PetRoomTest, AFailedImportShowsItsMessageUnderTheGrid)
{
    PetRoom& shown = make();
    // Asked relative to the room, which is never shown here.
    EXPECT_FALSE(shown.errorLine()->isVisibleTo(&shown));
    const std::filesystem::path notAPicture = pet.root / "notes.txt";
    std::ofstream(notAPicture) << "not a picture";
    // True means that the file was taken for import. That it is no picture turns out later, so the
    // error is checked after the import has ended.
    EXPECT_TRUE(shown.drop({notAPicture}));
    ASSERT_TRUE(waitUntil([this] { return !model.importing(); }, 5000));
    EXPECT_TRUE(shown.errorLine()->isVisibleTo(&shown));
    EXPECT_EQ(shown.errorText()->text(), QStringLiteral("Couldn't read notes.txt as an image."));
}

// ---- Rename and delete ----

TEST_F(PetRoomTest, RenameEndToEndTrimsAndKeepsTheOldNameForABlank)
{
    const Uuid rex = add(QStringLiteral("Rex"));
    // The pet is known to the server, so its new name has something there to be sent to.
    startSync({photo(rex, 0)});
    // Chosen for the screen, so that the sprite's name and the title of the show row can be seen
    // to follow the rename.
    model.choose(rex);
    PetRoom& shown = make();
    shown.show();

    // The caller owns the menu. Its actions are triggered directly, without opening it.
    std::unique_ptr<QMenu> menu(shown.tileRename().contextMenu(*model.store().pet(rex)));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rename…"));
    // Returns while the dialog is still open, which is what allows the lines below to work with
    // it.
    menu->actions()[0]->trigger();
    ASSERT_TRUE(shown.tileRename().dialog());
    EXPECT_EQ(shown.tileRename().renaming()->id, rex);
    EXPECT_EQ(shown.tileRename().dialog()->field()->text(), QStringLiteral("Rex"));
    EXPECT_EQ(shown.tileRename().dialog()->field()->placeholderText(), QStringLiteral("Name"));
    EXPECT_TRUE(shown.tileRename().dialog()->isVisible()) << "shown without a loop of its own";

    shown.tileRename().dialog()->field()->setText(QStringLiteral("  Biscuit  "));
    QTest::mouseClick(shown.tileRename().dialog()->renameButton(), Qt::LeftButton);
    EXPECT_EQ(model.store().pet(rex)->name, QStringLiteral("Biscuit"));
    EXPECT_EQ(model.sprite().name, QStringLiteral("Biscuit"));
    EXPECT_EQ(shown.showRow()->title()->text(), QStringLiteral("Show Biscuit"));
    // The new name is waiting to be sent to the server.
    EXPECT_TRUE(sync.pending().contains(rex));
    // The renaming ends at once, but the dialog is gone only after pending events have run, so
    // settle() comes before the check for the dialog.
    EXPECT_FALSE(shown.tileRename().renaming());
    PetModelFixture::settle();
    EXPECT_FALSE(shown.tileRename().dialog());

    // Goes straight to the dialog without the menu. The pet is fetched from the store again
    // because its name has changed.
    shown.tileRename().beginRename(*model.store().pet(rex));
    // Spaces only are trimmed to nothing, and a blank name leaves the old one in place although
    // Return confirms the dialog.
    shown.tileRename().dialog()->field()->setText(QStringLiteral("   "));
    QTest::keyClick(shown.tileRename().dialog()->field(), Qt::Key_Return);
    EXPECT_EQ(model.store().pet(rex)->name, QStringLiteral("Biscuit"));

    shown.tileRename().beginRename(*model.store().pet(rex));
    shown.tileRename().dialog()->field()->setText(QStringLiteral("Never"));
    // Escape discards the text, although it would have been a valid name.
    QTest::keyClick(shown.tileRename().dialog()->field(), Qt::Key_Escape);
    EXPECT_FALSE(shown.tileRename().renaming());
    EXPECT_EQ(model.store().pet(rex)->name, QStringLiteral("Biscuit"));
}

TEST_F(PetRoomTest, DeleteTakesEffectAtOnceAndBringsBackTheBuiltInPet)
{
    const Uuid rex = add(QStringLiteral("Rex"));
    model.choose(rex);
    PetRoom& shown = make();
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    std::unique_ptr<QMenu> menu(shown.tileRename().contextMenu(*model.store().pet(rex)));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Delete Rex"));
    // Takes effect without a question in between: the pet is gone from the store on the next line.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(model.store().pet(rex));
    // The deleted pet was the chosen one, and the selection falls back to the built-in pet.
    EXPECT_EQ(selection(), std::vector<bool>{true});
}

// Pet names come from users and from the account's server pets: markup, "&" and "[*]" in one
// show as typed everywhere the name appears.
TEST_F(PetRoomTest, ANameWithMarkupIsShownAsTyped)
{
    // Each part has a meaning to Qt: tags can turn a label into rich text, "&" marks a shortcut in
    // menus, and "[*]" in a window title is the placeholder for unsaved changes.
    const QString name = QStringLiteral("<b>Rex</b> & [*] Co");
    const Uuid rex = add(name);
    model.choose(rex);
    PetRoom& shown = make();
    shown.show();
    EXPECT_EQ(shown.petTiles()[1]->content().name, name);
    EXPECT_EQ(shown.petTiles()[1]->accessibleName(), name + QStringLiteral(", selected"));
    EXPECT_EQ(shown.showRow()->title()->text(), QStringLiteral("Show ") + name);

    std::unique_ptr<QMenu> menu(shown.tileRename().contextMenu(*model.store().pet(rex)));
    // Unless set separately, iconText() is the action's text with shortcut marks removed, so an
    // unescaped "&" would be missing from it.
    EXPECT_EQ(menu->actions()[1]->iconText(), QStringLiteral("Delete ") + name) << "no '&' taken as a shortcut mark";

    shown.tileRename().beginRename(*model.store().pet(rex));
    RenameDialog* dialog = shown.tileRename().dialog();
    // The native window exists only once the dialog is shown, and its title is the text after Qt
    // has handled the placeholder, so it is checked instead of the widget's own title.
    ASSERT_TRUE(dialog && dialog->windowHandle());
    EXPECT_EQ(dialog->heading()->text(), QStringLiteral("Rename ") + name);
    EXPECT_EQ(dialog->windowHandle()->title(), QStringLiteral("Rename ") + name) << "no '[*]' taken as the changes mark";
    EXPECT_EQ(dialog->field()->text(), name);
}

// ---- Renders ----

TEST_F(PetRoomTest, RendersInLightAndDarkWithOnePhotoPet)
{
    // A cut-out with transparent surroundings, unlike the solid squares of the other tests.
    QImage cutout(120, 90, QImage::Format_ARGB32_Premultiplied);
    cutout.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed to the store; an image
        // should not be copied while it is being painted on.
        QPainter painter(&cutout);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(214, 150, 90));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(10, 20, 100, 64));
        painter.drawEllipse(QRectF(70, 4, 40, 40));
    }
    const Uuid rex = model.store().add(cutout, QStringLiteral("Biscuit"), true, Species::dog).id;
    // Both pets have server XP, so both tiles have a level to show in the picture.
    startSync({photo(rex, 450), defaultRecord(120)});
    model.choose(rex);
    // A stored place makes the recenter button appear enabled in the renders.
    Preferences::setPetPosition(pet.defaults, QPointF(200, 300));
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        // A new room for each appearance, built after the theme has been switched and deleted at
        // the end of its round.
        auto* shown = new PetRoom({theme, font, model, sync, pet.defaults, defaultPet});
        const QString name = QStringLiteral("pet-room-") + (appearance == Theme::Appearance::light ? QStringLiteral("light") : QStringLiteral("dark"));
        const QImage image = renderOnStage(theme, *shown, 452, name);
        EXPECT_EQ(shown->height(), shown->heightForWidth(452)) << "as tall as its content";
        EXPECT_EQ(image.width(), 452 + 2 * stageMargin);
        EXPECT_TRUE(near(pixelOf(image, {2, 2}), theme.colour(Theme::paper))) << name.toStdString();
        // A tile's geometry is relative to the grid, so the grid's position is added to get a
        // point in the room. Tile 1 is the chosen photo pet.
        const QRect tile = shown->petTiles()[1]->geometry().translated(shown->grid()->pos());
        // 0.8 points below the top edge lies inside the border of a selected tile.
        EXPECT_TRUE(near(pixelOf(image, QPointF(tile.center().x(), tile.top() + 0.8)), theme.colour(Theme::berry), 40));
        const QRect card = shown->onScreenCard()->geometry();
        // Four points down at mid-width is inside the card, past its edge and away from its
        // corners.
        EXPECT_TRUE(near(pixelOf(image, QPointF(card.center().x(), card.top() + 4)), theme.colour(Theme::surface), 3));
        delete shown;
    }
}
