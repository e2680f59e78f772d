/*
 * Checks the pet tiles and the add tile of the settings library by drawing them, probing single
 * pixels, sending mouse clicks and reading their accessors. A shared fixture provides a light
 * theme, a font and a counter that each accepted click on a pet tile raises. Tiles are mostly made
 * on the heap without a parent, so a test either deletes its tile or hands it to a holder widget.
 * State changes go through present(), which replaces a tile's whole content.
 */
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/PetTile.h"
#include "tests/App/Controls/Stage.h"

#include <QApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char* name;
    // No value means that no level is known. That differs from a level of 0 XP, which is still
    // read out as level 1.
    std::optional<Level> level;
    bool selected;
    const char* label;
};
class TileAccessibility : public testing::TestWithParam<NameCase> {};

// The probed colours are read from the same theme that draws the tiles, and the constructor fixes
// its appearance so that the run does not depend on the system's setting.
struct TilesTest : testing::Test {
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    // Counts the calls of the tiles' click callback; a test that reuses the fixture for several
    // tiles has to reset it itself.
    int chosen = 0;

    TilesTest() { theme.setAppearance(Theme::Appearance::light); }

    // The tile comes without a parent, so the caller owns it. Its callback captures the fixture,
    // and the tile therefore must not be clicked after the fixture is gone.
    PetTile* tile(TileVariant variant, PetTile::Content content)
    {
        return new PetTile(theme, font, variant, std::move(content), [this] { ++chosen; });
    }
    // One solid colour, so the place probed inside the picture does not matter. It is twice as
    // wide as tall, unlike the zone it has to fill.
    static QImage photo()
    {
        QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 120, 200));
        return image;
    }
    QColor colour(ThemeColour c) const { return theme.colour(c); }
};

}   // namespace

TEST_P(TileAccessibility, NamesTheLevelAndTheChoice)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(PetTile::accessibilityName(QStringLiteral("Dedur"), c.level, c.selected), QString::fromUtf8(c.label));
}

// The spoken name joins pet name, level and choice in that order and leaves out absent parts with
// their commas. The number given to Level is XP: 400 XP is level 3 and 0 XP is level 1.
INSTANTIATE_TEST_SUITE_P(Cases, TileAccessibility,
                         testing::Values(NameCase{"ChosenWithLevel", Level(400), true, "Dedur, level 3, selected"},
                                         NameCase{"ChosenWithoutLevel", std::nullopt, true, "Dedur, selected"},
                                         NameCase{"LevelOnly", Level(0), false, "Dedur, level 1"},
                                         NameCase{"Plain", std::nullopt, false, "Dedur"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TilesTest, TheVariantsKeepTheirMeasures)
{
    // Being constexpr, these lines also require that the measures can be computed at compile time.
    constexpr TileMetrics regular = TileMetrics::of(TileVariant::regular);
    constexpr TileMetrics compact = TileMetrics::of(TileVariant::compact);
    EXPECT_EQ(regular.zoneHeight, 96);
    EXPECT_EQ(compact.zoneHeight, 56);
    EXPECT_EQ(regular.cardRadius, 18);
    EXPECT_EQ(compact.cardRadius, 16);
    EXPECT_EQ(regular.heartDisc, 24);
    EXPECT_EQ(compact.emojiSize, 32);
    // The click shape uses one radius for both variants, although the compact card is drawn with
    // radius 16.
    EXPECT_EQ(TileMetrics::hitRadius, 18);
}

TEST_F(TilesTest, AChosenTileHasABerryBorderAndHeartAndABadgeWithItsLevel)
{
    PetTile* chosenTile = tile(TileVariant::regular, {PetTile::Art::image(photo()), QStringLiteral("Rex"), Level(400), true});
    const QImage image = renderOnStage(theme, *chosenTile, 140, QStringLiteral("pet-tile-selected"));
    const auto at = [&](QPointF p) { return pixelOf(image, p); };
    // The tile is 140 points wide, so x = 70 is the middle of the top edge, away from the rounded
    // corners, and 0.8 lies inside the 2-point border.
    EXPECT_TRUE(near(at({70, 0.8}), colour(Theme::berry), 40)) << "2-point berry border";
    // Seven points below the centre is still within the 24-point disc, whose radius is 12.
    EXPECT_TRUE(near(at(chosenTile->heartRect().center() + QPointF(0, 7)), colour(Theme::berry), 8));
    EXPECT_TRUE(near(at(chosenTile->zoneRect().center()), QColor(30, 120, 200), 4)) << "the photo fills the zone's middle";
    EXPECT_TRUE(chosenTile->badgeRect().isValid());
    EXPECT_EQ(PetTile::badgeText(Level(400)), QStringLiteral("Lv 3"));
    EXPECT_EQ(chosenTile->accessibleName(), QStringLiteral("Rex, level 3, selected"));
    // Drawing the tile on the stage leaves it alive and in the test's hands, so it is freed here.
    delete chosenTile;

    // An image that is missing altogether is valid content; the tile then shows a question mark in
    // its place.
    PetTile* plain = tile(TileVariant::regular, {PetTile::Art::image(std::nullopt), QStringLiteral("Rex"), std::nullopt, false});
    const QImage unselected = renderOnStage(theme, *plain, 140, QStringLiteral("pet-tile-plain"));
    // The border is one point wide here, so the row at 0 has the line colour and the row at 1 is
    // already the card's surface.
    EXPECT_TRUE(near(pixelOf(unselected, {70, 0}), colour(Theme::line), 12)) << "1-point line border";
    EXPECT_TRUE(near(pixelOf(unselected, {70, 1}), colour(Theme::surface), 3));
    // The heart's rectangle is available on an unselected tile too, which lets the same point be
    // probed to show that nothing is drawn there.
    EXPECT_TRUE(near(pixelOf(unselected, plain->heartRect().center() + QPointF(0, 7)), colour(Theme::wash), 8)) << "no heart";
    EXPECT_FALSE(plain->badgeRect().isValid());
    EXPECT_TRUE(near(pixelOf(unselected, plain->zoneRect().topLeft() + QPointF(20, 20)), colour(Theme::wash), 4)) << "the question mark on the wash";
    delete plain;
}

TEST_F(TilesTest, SelectionSpringsInAndOut)
{
    PetTile* shown = tile(TileVariant::regular, {PetTile::Art::emoji(QStringLiteral("✋")), QStringLiteral("Emoji"), std::nullopt, false});
    QWidget holder;
    // The holder takes ownership and frees the tile at the end of the test, so there is no delete.
    shown->setParent(&holder);
    holder.show();
    // Art and name are repeated from the current content because present() replaces everything;
    // only the selection changes.
    shown->present({shown->content().art, shown->content().name, std::nullopt, true});
    // Directly after the change the value is still near its start, which shows that it is animated
    // and does not jump.
    EXPECT_LT(shown->selection(), 0.5);
    // Bounded on both sides because the spring passes above 1 on its way; a lower bound alone
    // would be met before it has settled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->selection() >= 1.0 - 1e-9 && shown->selection() <= 1.0 + 1e-9; }, 2000));
    EXPECT_GT(PetTile::spring(0.3), 1) << "the damped spring overshoots a little";
    // Exactly 1 at the end, so a finished animation leaves no remainder behind.
    EXPECT_EQ(PetTile::spring(1), 1);
    shown->present({shown->content().art, shown->content().name, std::nullopt, false});
    // The absolute value is taken because the way back can swing below 0 as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(shown->selection()) < 1e-9; }, 2000));
}

TEST_F(TilesTest, ClicksCountOnlyInsideTheRoundedShapeAlsoWhenCompact)
{
    for (const TileVariant variant : {TileVariant::regular, TileVariant::compact}) {
        // The fixture is shared by both rounds, so the count starts afresh for each variant.
        chosen = 0;
        PetTile* shown = tile(variant, {PetTile::Art::symbol(QStringLiteral("hand.draw")), QStringLiteral("Hand"), std::nullopt, false});
        QWidget holder;
        shown->setParent(&holder);
        shown->setGeometry(0, 0, 120, shown->heightForWidth(120));
        holder.show();
        // With radius 18 the corner's circle is centred at (18, 18). The point (2, 2) is about
        // 22.6 away and misses the tile, while (8, 8) is about 14.1 away and hits it.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(2, 2));   // outside the radius-18 corner
        EXPECT_EQ(chosen, 0);
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(8, 8));   // inside the rounded corner
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(60, 60));
        EXPECT_EQ(chosen, 2);
    }
}

TEST_F(TilesTest, ALongNameStaysOnOneLine)
{
    PetTile* shown = tile(TileVariant::regular, {PetTile::Art::image(photo()), QStringLiteral("Short"), std::nullopt, false});
    // Measured at the same width before and after the name changes, so a name that wrapped would
    // show as extra height.
    const int height = shown->heightForWidth(132);
    shown->present({PetTile::Art::image(photo()), QStringLiteral("A very long name that cannot fit on one tile line"), std::nullopt, false});
    EXPECT_EQ(shown->heightForWidth(132), height);
    delete shown;
}

TEST_F(TilesTest, AnImportingAddTileShowsItsFixedTextsAndTakesNoClicks)
{
    int adopted = 0;
    // The first flag says that an import is running, the second that a file is held over the tile.
    AdoptTile tile(theme, font, TileVariant::regular,
                   {true, false, QStringLiteral("plus.circle.fill"), QStringLiteral("Add from a photo"), QStringLiteral("or drop one here")},
                   [&adopted] { ++adopted; });
    // While an import runs, fixed texts replace the title and detail that were passed in; the
    // content itself keeps the originals.
    EXPECT_EQ(AdoptTile::shownTitle(tile.content()), QStringLiteral("Cutting out…"));
    EXPECT_EQ(AdoptTile::shownDetail(tile.content()), QStringLiteral("Lifting them off the background"));
    EXPECT_FALSE(tile.isEnabled());
    tile.resize(140, tile.heightForWidth(140));
    tile.show();
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(adopted, 0);

    // Ending the import enables the tile again and brings back its own title. The second flag
    // swaps only the symbol, and the click that follows counts once.
    tile.present({false, true, QStringLiteral("plus.circle.fill"), QStringLiteral("Add from a photo"), QStringLiteral("or drop one here")});
    EXPECT_EQ(AdoptTile::shownSymbol(tile.content()), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(AdoptTile::shownTitle(tile.content()), QStringLiteral("Add from a photo"));
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(adopted, 1);
}

TEST_F(TilesTest, ATargetedAddTileLightsUpWithTheWashAndABerryDashedBorder)
{
    auto* idle = new AdoptTile(theme, font, TileVariant::regular, {false, false, QStringLiteral("plus.circle.fill"), QStringLiteral("Add"), QStringLiteral("or drop")}, [] {});
    const QImage plain = renderOnStage(theme, *idle, 140, QStringLiteral("adopt-tile"));
    // The paper colour of the stage is seen through the idle tile, so this point proves that no
    // background is painted.
    EXPECT_TRUE(near(pixelOf(plain, {70, 30}), colour(Theme::paper), 3)) << "transparent while idle";
    idle->present({false, true, QStringLiteral("plus.circle.fill"), QStringLiteral("Add"), QStringLiteral("or drop")});
    const QImage lit = renderOnStage(theme, *idle, 140, QStringLiteral("adopt-tile-targeted"));
    EXPECT_TRUE(near(pixelOf(lit, {20, 30}), colour(Theme::wash), 3));
    // Somewhere down the left edge a dash shows in berry.
    bool berry = false;
    // A single height could fall into a gap between two dashes, so 30 points are tried and one hit
    // is enough.
    for (int y = 30; y < 60; ++y)
        berry = berry || near(pixelOf(lit, {0, double(y)}), colour(Theme::berry), 30);
    EXPECT_TRUE(berry);
    delete idle;
}

TEST_F(TilesTest, AnAddTilesTitleWrapsAndItsDetailShrinksBeforeItIsCut)
{
    AdoptTile tile(theme, font, TileVariant::compact, {false, false, QStringLiteral("plus.circle.fill"), QStringLiteral("Add"), QStringLiteral("x")}, [] {});
    // The height with a title that fits on one line is the measure for the wrapped title below.
    const int oneLine = tile.heightForWidth(120);
    tile.present({false, false, QStringLiteral("plus.circle.fill"), QStringLiteral("Add a hand from a photo of your own"), QStringLiteral("x")});
    EXPECT_GT(tile.heightForWidth(120), oneLine);
    tile.present({false, false, QStringLiteral("plus"), QStringLiteral("Add"), QStringLiteral("a detail that is much too long for this tile")});
    // The detail's font starts at 10 points and shrinks with the space, but not below the least
    // share; at a width of 100 this text has reached that floor. With 10000 there is ample room
    // and the full size remains.
    EXPECT_DOUBLE_EQ(tile.detailFont(100).pointSizeF(), 10 * AdoptTile::leastDetailShare);
    EXPECT_DOUBLE_EQ(tile.detailFont(10000).pointSizeF(), 10);
}

TEST(DefaultPetImageTest, IsDrawnOnceAtItsFirstUse)
{
    DefaultPetImage image;
    // Constructing the object does not draw anything yet; the first call of shared() does.
    EXPECT_FALSE(image.isDrawn());
    const std::optional<QImage>& first = image.shared();
    ASSERT_TRUE(first.has_value());
    // The limit applies to the longer side, so a picture that is not square stays within it in
    // both directions.
    EXPECT_LE(std::max(first->width(), first->height()), DefaultPetImage::pixels);
    // QImage copies of the same data share a cache key, and drawing the picture again would give a
    // new one.
    EXPECT_EQ(image.shared()->cacheKey(), first->cacheKey());
}
