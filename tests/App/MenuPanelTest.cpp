/*
 * Checks where the menu panel goes and what its buttons do. Placement is tested as plain
 * arithmetic on rectangles, one named case per row; the view test opens a panel on a pet model and
 * clicks both buttons, counting the callbacks.
 */
#include "App/MenuPanel.h"
#include "App/RoundedFont.h"
#include "App/SoftButton.h"
#include "App/Theme.h"
#include "App/ThemedLabel.h"
#include "tests/App/PetModelFixture.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlaceCase {
    const char* name;
    QRect icon;
    QPoint at;
};
class MenuPanelPlacement : public testing::TestWithParam<PlaceCase> {};

const QRect screen(0, 0, 1920, 1080);
const QSize panel(280, 140);

}   // namespace

TEST_P(MenuPanelPlacement, SitsNextToTheIconInsideTheScreen)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(MenuPanel::placement(c.icon, panel, screen), QRect(c.at, panel));
}

// The panel is centred on the icon with a gap of 6, then kept on the screen. At the top, x is 1000
// + 12 − 140 = 872 and y is 24 + 6 = 30; at the bottom, y is 1056 − 6 − 140 = 910. Near the right
// edge 1770 becomes 1920 − 280 = 1640.
INSTANTIATE_TEST_SUITE_P(Cases, MenuPanelPlacement,
                         testing::Values(PlaceCase{"UnderAnIconAtTheTop", {1000, 0, 24, 24}, {872, 30}},
                                         PlaceCase{"AboveAnIconAtTheBottom", {1000, 1056, 24, 24}, {872, 910}},
                                         PlaceCase{"KeptFromTheRightEdge", {1900, 0, 20, 24}, {1640, 30}},
                                         PlaceCase{"KeptFromTheLeftEdge", {0, 1056, 24, 24}, {0, 910}},
                                         PlaceCase{"TopRightWithoutAnIcon", {}, {1634, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuPanelView, ShowsThePetAndLeadsToTheSettingsAndOut)
{
    PetModelFixture fixture;
    PetModel& model = fixture.make();
    Theme theme;
    theme.setAppearance(Theme::Appearance::light);
    const RoundedFont font = RoundedFont::choose();
    int settings = 0;
    int quits = 0;
    MenuPanel panel(theme, font, model, [&] { ++settings; }, [&] { ++quits; });
    panel.popUp({});
    QApplication::processEvents();
    keepRender(panel.grab().toImage(), QStringLiteral("menu-panel"));
    EXPECT_EQ(panel.name()->text(), QStringLiteral("Dedur"));
    EXPECT_EQ(panel.mood()->text(), model.moodLabel());
    EXPECT_EQ(panel.width(), MenuPanel::panelWidth);
    const auto buttons = panel.findChildren<SoftButton*>();
    // The indexing below needs both buttons: the first leads to the settings, the second out.
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(settings, 1);
    EXPECT_FALSE(panel.isVisible());
    // The settings click hid the panel, so it is opened again for the second button.
    panel.popUp({});
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(quits, 1);
}
