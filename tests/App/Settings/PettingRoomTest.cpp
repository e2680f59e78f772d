/*
 * Exercises the settings page on which a user picks a hand, turns sensor and pointer petting on,
 * and sets the sound and its volume. The rules that need no widget (sensor detail, sound tables,
 * tooltip escaping) are checked as static functions. The other tests operate a page built over the
 * fixture's model, then read back the widgets, the model and the stored preferences. Page and test
 * share one model, one preference store and one clock that the test advances, so a test can seed
 * state before make() or change it afterwards and expect the page to follow.
 */
#include "App/Controls/RoomRow.h"
#include "App/Controls/ShadeMeter.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/PetTile.h"
#include "App/Settings/PettingRoom.h"
#include "App/Settings/RenameDialog.h"
#include "App/Settings/RoomSlider.h"
#include "App/Settings/TileGrid.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "tests/App/Controls/Stage.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

using Status = LightSensor::Status;

namespace {

// Fills the whole image because a QImage made from a size starts with uninitialised pixels.
QImage picture(QColor colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// One row of the table below. The name becomes the suffix of the generated test, so it must be
// unique and hold just letters, digits or underscores.
struct DetailCase {
    const char* name;
    Status status;
    PettingRoom::SensorDetail detail;
};
class SensorDetail : public testing::TestWithParam<DetailCase> {};

// Member order matters: pet comes first because model is initialised from it, and room comes last
// so that the page is destroyed before the theme, font and model it was given. room stays null
// until make() runs, and tileNames() and selection() dereference it.
struct PettingRoomTest : testing::Test {
    PetModelFixture pet;
    PetModel& model = pet.make();
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    std::unique_ptr<PettingRoom> room;

    PettingRoomTest() { theme.setAppearance(Theme::Appearance::light); }

    // Builds the page from whatever the preferences and the model hold at that moment, so tests
    // that need a stored choice write it first. The page is returned but never shown.
    PettingRoom& make()
    {
        room = std::make_unique<PettingRoom>(PettingRoom::Services{theme, font, model, pet.defaults, pet.clock});
        room->resize(452, 700);
        return *room;
    }
    // Moves the clock on first, so two hands added in a row do not share an instant. The returned
    // id is what a test compares with the stored choice.
    Uuid addHand(const QString& name)
    {
        pet.clock.advance(1);
        return model.hands().add(picture(QColor(230, 180, 150)), name, std::nullopt).id;
    }
    // Names the tiles in grid order, hands and import tiles alike. Whatever is not a PetTile is
    // cast to AdoptTile unchecked, so a third kind of tile in the grid needs its own branch here.
    std::vector<QString> tileNames() const
    {
        std::vector<QString> names;
        for (QWidget* tile : room->grid()->tiles()) {
            if (auto* hand = qobject_cast<PetTile*>(tile))
                names.push_back(hand->content().name);
            else
                names.push_back(static_cast<AdoptTile*>(tile)->content().title);
        }
        return names;
    }
    // One flag for each hand tile: None, Emoji, then the stored hands. Camera and Photo are not
    // hand tiles, so a page without stored hands gives two flags while tileNames() gives four
    // names.
    std::vector<bool> selection() const
    {
        std::vector<bool> selected;
        for (PetTile* tile : room->handTiles())
            selected.push_back(tile->content().selected);
        return selected;
    }
    // Changes the species through the model instead of a control, so the page has to notice the
    // new pet by itself.
    void useDog()
    {
        pet.clock.advance(1);
        model.choose(model.store().add(picture(Qt::darkCyan), QStringLiteral("Rex"), false, Species::dog).id);
    }
};

}   // namespace

TEST_P(SensorDetail, FollowsTheSensorState)
{
    EXPECT_EQ(PettingRoom::sensorDetail(GetParam().status), GetParam().detail);
}

// Off, armed, covered and dark give the same detail, a true flag without texts. The other two give
// false with a line of text and a longer explanation. The markup in the unavailable reason must
// come through untouched here, since escaping is left to plainTooltip().
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorDetail,
    testing::Values(DetailCase{"Off", Status::off(), {true, {}, {}}}, DetailCase{"Armed", Status::armed(), {true, {}, {}}},
                    DetailCase{"Covered", Status::covered(), {true, {}, {}}}, DetailCase{"Dark", Status::dark(), {true, {}, {}}},
                    DetailCase{"LidClosed", Status::lidClosed(), {false, QStringLiteral("Lid closed"), QString::fromUtf8(PettingRoom::lidTooltip)}},
                    DetailCase{"Unavailable", Status::unavailable(QStringLiteral("no <b>iio</b> device")),
                               {false, QStringLiteral("No light sensor"), QStringLiteral("no <b>iio</b> device")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PettingRoomRules, SoundsTitlesAndKeysFollowTheSpecies)
{
    using Sound = PettingRoom::Sound;
    // Each pair is the title shown and the key stored. The order counts because the picker works
    // by index: entry 2 is Cozy, which stores marram.
    const std::vector<Sound> purrs{{QStringLiteral("Steady"), QStringLiteral("velour")},
                                   {QStringLiteral("Gentle"), QStringLiteral("cobble")},
                                   {QStringLiteral("Cozy"), QStringLiteral("marram")},
                                   {QStringLiteral("Sleepy"), QStringLiteral("quince")}};
    // An unknown species gets the cat's sounds, key and title.
    for (const Species species : {Species::cat, Species::unknown}) {
        EXPECT_EQ(PettingRoom::sounds(species), purrs);
        EXPECT_EQ(PettingRoom::soundKey(species), Preferences::purrSoundKey);
        EXPECT_EQ(PettingRoom::soundTitle(species), QStringLiteral("Purr"));
    }
    EXPECT_EQ(PettingRoom::sounds(Species::dog), (std::vector<Sound>{{QStringLiteral("Panting"), QStringLiteral("pant")}}));
    // Dogs have a preference key of their own, so choosing a dog sound cannot overwrite the cat's
    // choice.
    EXPECT_EQ(PettingRoom::soundKey(Species::dog), Preferences::dogSoundKey);
    EXPECT_EQ(PettingRoom::soundTitle(Species::dog), QStringLiteral("Happy sounds"));
}

TEST(PettingRoomRules, TooltipsShowMarkupAsTyped)
{
    // Qt guesses whether a tooltip is rich text. The explicit qt wrapper settles that, and
    // escaping the content makes typed markup appear as characters.
    EXPECT_EQ(PettingRoom::plainTooltip(QStringLiteral("a <b>&</b>")), QStringLiteral("<qt>a &lt;b&gt;&amp;&lt;/b&gt;</qt>"));
    // Without text there must be no wrapper either, otherwise the tooltip would no longer be
    // empty.
    EXPECT_EQ(PettingRoom::plainTooltip(QString()), QString());
}

// Visibility is checked with isHidden() because the page is never shown: isVisible() would be
// false for every child, whatever the page decided.
TEST_F(PettingRoomTest, TheSensorLineFollowsTheSwitchAndTheSensor)
{
    PettingRoom& shown = make();
    EXPECT_FALSE(shown.sensorSwitch()->isChecked());   // the fixture turns the sensor off
    EXPECT_TRUE(shown.sensorLine()->isHidden());
    QTest::mouseClick(shown.sensorSwitch(), Qt::LeftButton);
    EXPECT_TRUE(pet.defaults.boolean(Preferences::sensorEnabledKey));
    EXPECT_FALSE(shown.sensorLine()->isHidden());
    EXPECT_FALSE(shown.meter()->isHidden());
    EXPECT_TRUE(shown.sensorText()->isHidden());

    // Stops the sensor behind the page's back. The preference stays on, so the line remains but
    // swaps the meter for text, and the checks follow directly with no wait.
    model.sensor().stopForClosedLid();
    EXPECT_TRUE(shown.meter()->isHidden());
    EXPECT_EQ(shown.sensorText()->text(), QStringLiteral("Lid closed"));
    EXPECT_EQ(shown.sensorText()->toolTip(), PettingRoom::plainTooltip(QString::fromUtf8(PettingRoom::lidTooltip)));

    // Switching off hides the whole line, even while it has the closed lid to report.
    QTest::mouseClick(shown.sensorSwitch(), Qt::LeftButton);
    EXPECT_FALSE(pet.defaults.boolean(Preferences::sensorEnabledKey));
    EXPECT_TRUE(shown.sensorLine()->isHidden());

    // The sensor has just been switched off, so this also shows that pointer petting can be turned
    // on without it.
    QTest::mouseClick(shown.pointerSwitch(), Qt::LeftButton);
    EXPECT_TRUE(pet.defaults.boolean(Preferences::pointerPettingKey));
}

TEST_F(PettingRoomTest, TheHandPickerListsNoneEmojiTheHandsCameraAndPhoto)
{
    make();
    EXPECT_EQ(tileNames(), (std::vector<QString>{QStringLiteral("None"), QStringLiteral("Emoji"), QStringLiteral("Camera"), QStringLiteral("Photo")}));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));

    // Added after the page was built, so the grid must take in new tiles, in the order added and
    // ahead of Camera and Photo.
    addHand(QStringLiteral("Left"));
    addHand(QStringLiteral("Right"));
    EXPECT_EQ(tileNames(), (std::vector<QString>{QStringLiteral("None"), QStringLiteral("Emoji"), QStringLiteral("Left"), QStringLiteral("Right"),
                                                 QStringLiteral("Camera"), QStringLiteral("Photo")}));
    EXPECT_EQ(room->cameraTile()->content().detail, QStringLiteral("your own hand"));
    EXPECT_EQ(room->photoTile()->content().detail, QStringLiteral("or drop one"));
}

TEST_F(PettingRoomTest, AStoredHandThatIsGoneShowsNoneAndKeepsItsText)
{
    const QString gone = QStringLiteral("BBBBBBBB-0000-4000-8000-0000000000BB");
    addHand(QStringLiteral("Left"));
    // An id that matches no stored hand. Left exists as well, to show that the page falls back to
    // None and not to some other hand, and that it does not overwrite the stored id.
    pet.defaults.setString(Preferences::handKey, gone);
    make();
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(pet.defaults.string(Preferences::handKey), gone);
}

TEST_F(PettingRoomTest, ChoosingATileStoresTheChoiceAndShowsTheHandAtOnce)
{
    const Uuid left = addHand(QStringLiteral("Left"));
    PettingRoom& shown = make();
    // Asks for the tiles again on every click, so no pointer is kept across a change that might
    // rebuild the grid.
    const auto click = [&](std::size_t tile) { QTest::mouseClick(shown.handTiles()[tile], Qt::LeftButton, {}, QPoint(40, 40)); };

    // Tile 1 is Emoji, stored as a fixed word. Tile 2 is the first stored hand, kept as its
    // upper-case id, and tile 0 is None, which leaves the model without a hand.
    click(1);
    EXPECT_EQ(pet.defaults.string(Preferences::handKey), QStringLiteral("emoji"));
    ASSERT_TRUE(model.hand());
    EXPECT_EQ(model.hand()->kind, HandLook::Kind::emoji);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));

    click(2);
    EXPECT_EQ(pet.defaults.string(Preferences::handKey), left.upper());
    ASSERT_TRUE(model.hand());
    EXPECT_EQ(model.hand()->kind, HandLook::Kind::image);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));

    click(0);
    EXPECT_EQ(pet.defaults.string(Preferences::handKey), QString());
    EXPECT_FALSE(model.hand());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
}

TEST_F(PettingRoomTest, TheContextMenuRenamesTrimmedAndDeletesTheChosenHand)
{
    const Uuid left = addHand(QStringLiteral("Left"));
    PettingRoom& shown = make();
    // Chosen first so that the deletion at the end removes the hand in use and has to move the
    // selection back to None.
    shown.choose(HandChoice::captured(left));
    std::unique_ptr<QMenu> menu(shown.tileRename().contextMenu(model.hands().hands()[0]));
    // Asserted, not just expected, because the lines below index both actions.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rename…"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Delete Left"));

    menu->actions()[0]->trigger();
    ASSERT_TRUE(shown.tileRename().dialog());
    EXPECT_EQ(shown.tileRename().dialog()->field()->text(), QStringLiteral("Left"));
    // Surrounding spaces and the line break are trimmed, leaving Mine, and the rename ends.
    shown.tileRename().rename(QStringLiteral("  Mine \n"));
    EXPECT_EQ(model.hands().hands()[0].name, QStringLiteral("Mine"));
    EXPECT_FALSE(shown.tileRename().renaming());
    shown.tileRename().beginRename(model.hands().hands()[0]);
    // Trims to nothing, so the old name must survive.
    shown.tileRename().rename(QStringLiteral("   "));
    EXPECT_EQ(model.hands().hands()[0].name, QStringLiteral("Mine"));

    std::unique_ptr<QMenu> again(shown.tileRename().contextMenu(model.hands().hands()[0]));
    again->actions()[1]->trigger();
    EXPECT_TRUE(model.hands().hands().empty());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));
}

TEST_F(PettingRoomTest, ADropImportsTheFirstFileAndAnEmptyDropIsRefused)
{
    PettingRoom& shown = make();
    EXPECT_FALSE(shown.drop({}));
    const std::filesystem::path first = pet.root / "first.png", second = pet.root / "second.png";
    picture(Qt::red).save(QString::fromStdString(first.string()));
    picture(Qt::blue).save(QString::fromStdString(second.string()));
    // Holds the picture work back, so the importing state can be observed before the import
    // finishes. It has to be set before the drop.
    pet.pictures.hold = true;
    EXPECT_TRUE(shown.drop({first, second}));
    EXPECT_TRUE(model.importingHand());
    EXPECT_TRUE(shown.photoTile()->content().importing);
    // Lets the held work continue. It finishes asynchronously, hence the wait.
    pet.pictures.released.release(2);
    ASSERT_TRUE(waitUntil([this] { return !model.importingHand(); }, 5000));
}

TEST_F(PettingRoomTest, TheSoundRowFollowsTheSpeciesAndTheSwitch)
{
    // Matches none of the cat's sounds: the picker must show no choice and leave the stored text
    // alone.
    pet.defaults.setString(Preferences::purrSoundKey, QStringLiteral("bogus"));
    PettingRoom& shown = make();
    EXPECT_EQ(shown.soundRow()->title()->text(), QStringLiteral("Purr"));
    EXPECT_TRUE(shown.soundControls()->isHidden());
    QTest::mouseClick(shown.purrSwitch(), Qt::LeftButton);
    EXPECT_TRUE(pet.defaults.boolean(Preferences::purrKey));
    EXPECT_FALSE(shown.soundControls()->isHidden());
    EXPECT_EQ(shown.soundPicker()->count(), 4);
    EXPECT_EQ(shown.soundPicker()->currentIndex(), -1) << "an unknown stored sound shows no choice";
    EXPECT_EQ(pet.defaults.string(Preferences::purrSoundKey), QStringLiteral("bogus"));

    // Emitting activated does not move a QComboBox's own index, so the text checked below has to
    // come from the page storing marram and then updating the picker.
    shown.soundPicker()->activated(2);
    EXPECT_EQ(pet.defaults.string(Preferences::purrSoundKey), QStringLiteral("marram"));
    EXPECT_EQ(shown.soundPicker()->currentText(), QStringLiteral("Cozy"));

    // The picker shrinks from four entries to one, while the purr key keeps its value.
    useDog();
    EXPECT_EQ(shown.soundRow()->title()->text(), QStringLiteral("Happy sounds"));
    ASSERT_EQ(shown.soundPicker()->count(), 1);
    EXPECT_EQ(shown.soundPicker()->currentText(), QStringLiteral("Panting"));
    EXPECT_EQ(pet.defaults.string(Preferences::purrSoundKey), QStringLiteral("marram")) << "the cat's choice stays stored";
}

TEST_F(PettingRoomTest, EveryChangeOfSoundOrVolumePushesThePreviewOut)
{
    PettingRoom& shown = make();
    EXPECT_EQ(model.purrPreviewUntil(), std::nullopt);
    shown.soundPicker()->activated(1);
    EXPECT_EQ(model.purrPreviewUntil(), pet.clock.now() + 1.2);
    // The first change ends the preview at 1.2 after the start. The second comes at 0.5 and must
    // move the end to 1.7. The clock moves only when told to, so exact comparison works.
    pet.clock.advance(0.5);
    shown.volumeSlider()->moved(0.25);
    EXPECT_EQ(model.purrPreviewUntil(), pet.clock.now() + 1.2);
    EXPECT_EQ(pet.defaults.number(Preferences::purrVolumeKey), 0.25);
}

TEST_F(PettingRoomTest, RendersInLightAndDark)
{
    addHand(QStringLiteral("My hand"));
    pet.defaults.setBoolean(Preferences::sensorEnabledKey, true);
    pet.defaults.setBoolean(Preferences::purrKey, true);
    pet.defaults.setString(Preferences::handKey, QStringLiteral("emoji"));
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        // Built anew after each change of appearance. The stage just borrows the page, so the test
        // deletes it before the next round.
        auto* shown = new PettingRoom({theme, font, model, pet.defaults, pet.clock});
        const QString name = QStringLiteral("petting-room-") + (appearance == Theme::Appearance::light ? QStringLiteral("light") : QStringLiteral("dark"));
        const QImage image = renderOnStage(theme, *shown, 452, name);
        // A pixel near the corner, clear of the controls, should show the theme's paper colour for
        // that appearance.
        EXPECT_TRUE(near(pixelOf(image, {2, 2}), theme.colour(Theme::paper))) << name.toStdString();
        delete shown;
    }
}
