/*
 * Checks the room's small controls by layout numbers and by the colour of chosen pixels. A test
 * builds its widget from the fixture's theme and font, and where it calls render, the widget is
 * shown on a paper-coloured stage and grabbed. Geometry is read after that, because the layout has
 * run by then. Pixel points are in the widget's own coordinates and are compared with a tolerance
 * per channel. The level bar's texts are checked apart, as plain functions of a level with no
 * widget, and its easing is followed over several grabs of one bar.
 */
#include "App/Controls/Card.h"
#include "App/Controls/LevelBar.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Windows/RoomWindowChrome.h"
#include "tests/App/Controls/Stage.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so a test may switch the theme to dark without
// touching the others. Widgets are locals of the test body, so they are gone before the theme they
// were built with.
class ComponentsTest : public testing::Test {
protected:
    ComponentsTest() { theme.setAppearance(Theme::Appearance::light); }

    // The widget is lent to a temporary window and taken back before that window dies. Without
    // that step the window would delete a widget that lives on the stack. Its size and its
    // children's places stay readable afterwards.
    QImage render(QWidget& widget, int width, const QString& name) { return renderOnStage(theme, widget, width, name); }
    // The widget parameter is unused and only shows the reader whose coordinates the point is in.
    // Points may be negative, down to the stage margin of 20, to read the paper around the widget.
    static QColor at(const QImage& image, const QWidget&, QPointF point) { return pixelOf(image, point); }
    QColor colour(ThemeColour c) const { return theme.colour(c); }

    Theme theme;
    RoundedFont font = RoundedFont::choose();
};

}   // namespace

TEST_F(ComponentsTest, ACardWithoutTitleStartsItsContentAtThePadding)
{
    for (const bool titled : {false, true}) {
        auto* content = new QLabel(QStringLiteral("content"));
        Card card(theme, font, titled ? std::optional(QStringLiteral("Sounds")) : std::nullopt, content);
        const QImage image = render(card, 300, titled ? QStringLiteral("card-titled") : QStringLiteral("card"));
        const int top = content->geometry().top();
        EXPECT_EQ(top, titled ? Card::padding + card.title()->height() + Card::spacing : Card::padding);
        EXPECT_EQ(content->geometry().left(), Card::padding);
        EXPECT_EQ(card.width(), 300);   // the whole width offered
        EXPECT_TRUE(near(at(image, card, {150, 8}), colour(Theme::surface)));
        EXPECT_TRUE(near(at(image, card, {1, 1}), colour(Theme::paper), 6));   // outside the rounded corner
    }
}

TEST_F(ComponentsTest, ARowWithoutCaptionCentresItsTitleOnTheBubble)
{
    RoomRow row(theme, font, QStringLiteral("heart.fill"), QStringLiteral("Purr while petted"), std::nullopt, new SoftButton(theme, font, QStringLiteral("On")));
    const QImage image = render(row, 320, QStringLiteral("row"));
    EXPECT_EQ(row.caption(), nullptr);
    const QRect bubble = row.bubbleWidget()->geometry();
    EXPECT_EQ(bubble.size(), QSize(RoomRow::bubble, RoomRow::bubble));
    // QRect::center() rounds down to whole pixels, so an even and an odd height can put the same
    // middle one pixel apart.
    EXPECT_NEAR(row.title()->geometry().center().y(), bubble.center().y(), 1);
    // Near its left edge the bubble shows its own wash; at its centre the berry symbol covers it.
    EXPECT_TRUE(near(at(image, row, QPointF(bubble.topLeft()) + QPointF(4, 15)), colour(Theme::wash), 8));
    EXPECT_TRUE(near(at(image, row, bubble.center()), colour(Theme::berry), 8));
}

TEST_F(ComponentsTest, ALongCaptionWrapsAndGrowsTheRow)
{
    const QString caption = QStringLiteral("Cover the light sensor beside the camera with your hand to pet your pet, for as long as you like.");
    RoomRow row(theme, font, QStringLiteral("sparkle"), QStringLiteral("Petting"), caption, new SoftButton(theme, font, QStringLiteral("Test")));
    // Called for the layout it forces; the returned picture is not needed here.
    render(row, 260, QStringLiteral("row-caption"));
    ASSERT_NE(row.caption(), nullptr);
    // Three line heights prove a real wrap, measured in the caption's own font.
    EXPECT_GE(row.caption()->height(), 3 * QFontMetrics(row.caption()->font()).height());
    EXPECT_GT(row.height(), RoomRow::bubble);
    EXPECT_EQ(row.title()->geometry().left(), RoomRow::bubble + RoomRow::spacing);
}

// One row of the table: xp is the total earned, the last three fields are the expected texts. The
// name becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
struct BarCase {
    const char* name;
    std::int64_t xp;
    const char* level;
    const char* xpText;
    const char* accessible;
};
class LevelBarTexts : public testing::TestWithParam<BarCase> {};

TEST_P(LevelBarTexts, ShowTheXpEarnedInsideTheLevel)
{
    const BarCase& c = GetParam();
    EXPECT_EQ(LevelBar::levelText(Level(c.xp)).toStdString(), c.level);
    EXPECT_EQ(LevelBar::xpText(Level(c.xp)).toStdString(), c.xpText);
    EXPECT_EQ(LevelBar::accessibleText(Level(c.xp)).toStdString(), c.accessible);
}

// Level 1 takes 100 XP and level 2 takes 300. A total of 250 is therefore 250 - 100 = 150 into
// level 2, and 399 is 299 into it, one short of the next level.
INSTANTIATE_TEST_SUITE_P(Cases, LevelBarTexts,
                         testing::Values(BarCase{"Zero", 0, "Level 1", "0/100 XP", "Level 1, 0 of 100 XP"},
                                         BarCase{"Middle", 250, "Level 2", "150/300 XP", "Level 2, 150 of 300 XP"},
                                         BarCase{"LastOfLevel", 399, "Level 2", "299/300 XP", "Level 2, 299 of 300 XP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both layouts are drawn with an empty level and a half-full one, and the end of the fill is found
// by reading a pixel on each side of it.
TEST_F(ComponentsTest, TheLevelBarFillsItsShareButNeverLessThanItsEnds)
{
    for (const auto layout : {LevelBar::Layout::row, LevelBar::Layout::stacked}) {
        const bool stacked = layout == LevelBar::Layout::stacked;
        for (const std::int64_t xp : {0, 250}) {
            LevelBar bar(theme, font, Level(xp), layout);
            const QImage image = render(bar, 300, QStringLiteral("levelbar-%1-%2").arg(stacked ? "stacked" : "row").arg(xp));
            const QRectF track = bar.barRect();
            EXPECT_EQ(track.height(), LevelBar::barHeight);
            // The stacked track takes the whole 300 pixels; in a row it must be narrower.
            EXPECT_EQ(track.width() == 300, stacked);
            // 250 XP is 150 of 300, so half the track. At 0 XP the share is nothing and the least
            // fill takes over.
            const double fill = xp == 0 ? LevelBar::leastFill : track.width() / 2;
            const double y = track.center().y();
            // On a track 300 wide the half fill ends 150 from its left, so the pixels read are at
            // 148, still berry, and 152, already surface. The middle row is used because a round
            // end reaches furthest there.
            EXPECT_TRUE(near(at(image, bar, {track.left() + fill - 2, y}), colour(Theme::berry), 8)) << xp;
            EXPECT_TRUE(near(at(image, bar, {track.left() + fill + 2, y}), colour(Theme::surface), 8)) << xp;
            EXPECT_EQ(bar.accessibleName(), LevelBar::accessibleText(Level(xp)));
        }
    }
}

TEST_F(ComponentsTest, TheLevelBarEasesItsFillToANewLevel)
{
    // This bar never goes on the stage: it is sized by hand and grabbed directly, so its pixels
    // carry no margin.
    LevelBar bar(theme, font, Level(0), LevelBar::Layout::stacked);
    bar.resize(200, bar.sizeHint().height());
    bar.setLevel(Level(250));
    // Takes a new picture on each call, so it sees the animation where it stands, then walks right
    // along the middle row to the first pixel that is no longer berry.
    const auto fillAt = [&] {
        const QImage image = bar.grab().toImage();
        const int y = static_cast<int>(bar.barRect().center().y());
        int x = 4;   // inside the round end
        while (x < image.width() && near(QColor(image.pixel(x, y)), colour(Theme::berry), 12))
            ++x;
        return x;
    };
    // Must directly follow setLevel: any wait in between would let the fill grow past 50.
    EXPECT_LT(fillAt(), 50);   // the animation has only started
    // Half of 200 is 100; 98 leaves room for a softened last column.
    ASSERT_TRUE(waitUntil([&] { return fillAt() >= 98; }, 1000));
}

TEST_F(ComponentsTest, ADisabledProminentButtonIsWhiteOnBerryAtReducedOpacity)
{
    for (const bool prominent : {true, false}) {
        SoftButton button(theme, font, QStringLiteral("Sign In"), SoftButtonStyle{prominent});
        button.setEnabled(false);
        const QImage image = render(button, button.sizeHint().width(), prominent ? QStringLiteral("button-prominent-disabled") : QStringLiteral("button-plain-disabled"));
        // Eight pixels in at half height is inside the capsule but left of the text.
        const QColor fill = at(image, button, {8, button.height() / 2.0});
        const ThemeColour capsule = prominent ? Theme::berry : Theme::wash;
        // The expected colour is the capsule's mixed with the paper behind it, channel by channel,
        // in the share given by disabledOpacity.
        EXPECT_TRUE(near(fill, blend(colour(capsule), colour(Theme::paper), SoftButtonStyle::disabledOpacity), 4));
    }
    SoftButton enabled(theme, font, QStringLiteral("Sign In"), SoftButtonStyle{true});
    const QImage image = render(enabled, enabled.sizeHint().width(), QStringLiteral("button-prominent"));
    bool white = false;
    // Where the letters fall depends on the font, so the whole middle row is searched for white.
    // The tolerance of 20 accepts strokes with soft edges.
    for (int x = 0; x < enabled.width(); ++x)
        white = white || near(at(image, enabled, {static_cast<double>(x), enabled.height() / 2.0}), Qt::white, 20);
    EXPECT_TRUE(white);
    EXPECT_TRUE(near(at(image, enabled, {8, enabled.height() / 2.0}), colour(Theme::berry)));
}

TEST_F(ComponentsTest, AComponentRepaintsInTheNewAppearance)
{
    Card card(theme, font, QStringLiteral("Friends"), new QLabel(QStringLiteral("x")));
    // Switched after the card is built and before it is drawn, so a card that kept its first
    // colours would fail. The dark colours below are written out rather than asked of the theme.
    theme.setAppearance(Theme::Appearance::dark);
    const QImage image = render(card, 200, QStringLiteral("card-dark"));
    EXPECT_TRUE(near(at(image, card, {100, 6}), QColor(0x2E2523)));
    // Ten pixels outside the card, in the stage's margin, where the chrome paints the paper.
    EXPECT_TRUE(near(at(image, card, {-10, -10}), QColor(0x221B19)));
}

TEST_F(ComponentsTest, TheChromeGivesItsWindowThePaperBackground)
{
    QWidget window;
    // The window owns the chrome as its child, so no pointer is kept.
    new RoomWindowChrome(theme, &window);
    EXPECT_NE(window.palette().color(QPalette::Window), colour(Theme::paper));   // only on a later turn
    QApplication::processEvents();
    EXPECT_EQ(window.palette().color(QPalette::Window), colour(Theme::paper));
    theme.setAppearance(Theme::Appearance::dark);
    // No event turn is given here: once set up, the chrome must follow the theme at once.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x221B19));

    RoomWindowChrome alone(theme);   // not in a window: nothing to adjust
    // Gives any postponed set-up its turn before the check, which would otherwise prove nothing.
    QApplication::processEvents();
    EXPECT_FALSE(alone.autoFillBackground());
}
