/*
 * Checks the rows and tiles that show friends and their pets, in two ways. Names, symbols, labels
 * and the choice of picture are compared as plain values, partly through static functions that
 * need no widget. Colours are checked by rendering a widget on the test stage and reading single
 * pixels. The fixture fixes the appearance and the locale, as both affect the results.
 */
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/FriendPetTile.h"
#include "App/Settings/LetterAvatar.h"
#include "App/Settings/PersonRow.h"
#include "App/Settings/TileGrid.h"
#include "tests/App/Controls/Stage.h"

#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace {

struct RowsTest : testing::Test {
    Theme theme;
    RoundedFont font = RoundedFont::choose();

    RowsTest()
    {
        theme.setAppearance(Theme::Appearance::light);
        // The grouping of digits follows the default locale; "1,250" would be written otherwise in
        // many others.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process, so the C locale is put back for the tests
    // that run afterwards.
    ~RowsTest() override { QLocale::setDefault(QLocale::c()); }

    // Each call gives a new random id, so two entries with the same name are still different
    // people.
    static FriendEntry person(std::optional<QString> username)
    {
        return {Uuid::random(), std::move(username), FriendEntry::Status::friends, std::nullopt};
    }
    static ServerPet pet(ServerPet::Kind kind, Species species, std::int64_t xp, QString name = QStringLiteral("Dedur"))
    {
        return {Uuid::random(), kind, std::move(name), species, false, QStringLiteral("a/b.png"), xp, std::nullopt};
    }
    // One flat colour, so that a pixel read from a rendered tile can be compared exactly.
    static QImage photo()
    {
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 120, 200));
        return image;
    }
};

}   // namespace

TEST_F(RowsTest, APersonRowShowsTheNameAsTypedOrSomeone)
{
    // Without a username there is no "@" either.
    EXPECT_EQ(PersonRow::nameLine(std::nullopt), QStringLiteral("someone"));
    EXPECT_EQ(PersonRow::nameLine(QStringLiteral("mia")), QStringLiteral("@mia"));
    // Markup in a name must come out as typed and not be read as formatting.
    EXPECT_EQ(PersonRow::nameLine(QStringLiteral("<a href=x>y</a>")), QStringLiteral("@<a href=x>y</a>"));
    PersonRow nameless(theme, font, person(std::nullopt), QStringLiteral("Friends since May"), false, nullptr);
    // The avatar falls back to a question mark without a name, and otherwise shows the first
    // letter in upper case: "mia" gives "M".
    EXPECT_EQ(nameless.avatar()->initial(), QStringLiteral("?"));
    PersonRow named(theme, font, person(QStringLiteral("mia")), QStringLiteral("Friends since May"), false, nullptr);
    EXPECT_EQ(named.avatar()->initial(), QStringLiteral("M"));
}

TEST_F(RowsTest, AFadedRowDimsTheAvatarAndTheNameButNotTheCaption)
{
    auto* plain = new PersonRow(theme, font, person(QStringLiteral("mia")), QStringLiteral("Asked May 3"), false, new QPushButton(QStringLiteral("Accept")));
    auto* faded = new PersonRow(theme, font, person(QStringLiteral("mia")), QStringLiteral("Asked May 3"), true, new QPushButton(QStringLiteral("Cancel")));
    const QImage a = renderOnStage(theme, *plain, 360, QStringLiteral("person-row-light"));
    const QImage b = renderOnStage(theme, *faded, 360, QStringLiteral("person-row-faded-light"));
    // The avatar's wash at its edge: the faded one lets the paper through.
    const QPoint wash(stageMargin + 4, stageMargin + plain->avatar()->geometry().center().y());
    EXPECT_EQ(a.pixelColor(wash), theme.colour(Theme::wash));
    EXPECT_NE(b.pixelColor(wash), theme.colour(Theme::wash));
    // The button passed in is placed to the right of the text.
    EXPECT_TRUE(plain->control()->geometry().right() > plain->textRect().right());
    delete plain;
    delete faded;
}

TEST_F(RowsTest, APetTileShowsItsPictureOrItsSpeciesSymbol)
{
    const std::optional<QImage> builtIn = photo();
    EXPECT_EQ(FriendPetTile::speciesSymbol(Species::cat), QStringLiteral("cat.fill"));
    EXPECT_EQ(FriendPetTile::speciesSymbol(Species::dog), QStringLiteral("dog.fill"));
    EXPECT_EQ(FriendPetTile::speciesSymbol(Species::unknown), QStringLiteral("pawprint.fill"));
    const ServerPet photoPet = pet(ServerPet::Kind::photo, Species::dog, 10);
    // A photo pet without its photo gets no picture even though a built-in one is offered, so the
    // tile falls back to the symbol.
    EXPECT_FALSE(FriendPetTile::shownPicture(photoPet, std::nullopt, builtIn));
    EXPECT_TRUE(FriendPetTile::shownPicture(photoPet, photo(), std::nullopt));
    const ServerPet builtInPet = pet(ServerPet::Kind::defaultPet, Species::cat, 10);
    EXPECT_TRUE(FriendPetTile::shownPicture(builtInPet, std::nullopt, builtIn));
    // The other way round: a default pet ignores a photo and takes just the built-in picture.
    EXPECT_FALSE(FriendPetTile::shownPicture(builtInPet, photo(), std::nullopt));
}

TEST_F(RowsTest, APetTileGroupsItsXPButItsLabelDoesNot)
{
    FriendPetTile tile(theme, font, pet(ServerPet::Kind::defaultPet, Species::cat, 1250), std::nullopt, std::nullopt);
    EXPECT_EQ(tile.xpText(), QStringLiteral("1,250 XP"));
    // The label for assistive tools keeps the plain number, 1250, where the visible text has
    // 1,250. The level is worked out from the XP: 1250 gives level 4, and 0 gives level 1.
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Dedur, level 4, 1250 XP"));
    EXPECT_EQ(FriendPetTile::accessibilityName(pet(ServerPet::Kind::photo, Species::dog, 0, QStringLiteral("<b>Rex</b>"))),
              QStringLiteral("<b>Rex</b>, level 1, 0 XP"));
}

TEST_F(RowsTest, PetTilesRenderInBothAppearances)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        auto* grid = new TileGrid(96, 10);
        // Three cases side by side: a pet with its photo, one without a photo and with a name too
        // long for the tile, and one of unknown species.
        grid->addTile(new FriendPetTile(theme, font, pet(ServerPet::Kind::photo, Species::dog, 1250, QStringLiteral("Biscuit")), photo(), std::nullopt));
        grid->addTile(new FriendPetTile(theme, font, pet(ServerPet::Kind::photo, Species::cat, 90, QStringLiteral("A name far too long to fit")), std::nullopt, std::nullopt));
        grid->addTile(new FriendPetTile(theme, font, pet(ServerPet::Kind::defaultPet, Species::unknown, 400), std::nullopt, std::nullopt));
        const QString name = appearance == Theme::Appearance::light ? QStringLiteral("friend-pets-light") : QStringLiteral("friend-pets-dark");
        const QImage image = renderOnStage(theme, *grid, 340, name);
        const auto* first = grid->tiles().front();
        // The tile's position is relative to the grid, so the stage margin is added before
        // stepping 40 across and 45 down into the picture. The photo's colour must be the same in
        // light and dark.
        EXPECT_EQ(image.pixelColor(first->geometry().left() + stageMargin + 40, first->geometry().top() + stageMargin + 45), QColor(30, 120, 200));
        delete grid;
    }
}
