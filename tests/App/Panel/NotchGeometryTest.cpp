#include "App/Panel/NotchGeometry.h"

#include "Kit/Pet/PetPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using NotchGeometry::Screen;

// Screen points, y upwards: a 1440 × 900 laptop panel with a 25-point top panel, and a monitor
// to its right that reaches higher.
const Screen laptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}, true};
const Screen monitor{{1440, -200, 1920, 1080}, {1440, -200, 1920, 1050}, false};
const QSizeF square{100, 100};

TEST(NotchGeometryPanel, FramesTheWorkedSquarePet)
{
    const QPointF feet(500, 300);
    const QRectF frame = NotchGeometry::panelFrame(feet, square);
    EXPECT_NEAR(frame.width(), 220.663, 1e-3);
    EXPECT_NEAR(frame.height(), 199.226, 1e-3);
    EXPECT_NEAR(feet.y() - frame.y(), 8.113, 1e-3);
    EXPECT_DOUBLE_EQ(frame.center().x(), feet.x());
    EXPECT_EQ(NotchGeometry::petRect(feet, square), QRectF(450, 300, 100, 100));
}

struct HomeCase {
    const char* name;
    std::vector<Screen> screens;
    std::optional<std::size_t> primary;
    std::optional<QPointF> feet;
};
class NotchGeometryHome : public testing::TestWithParam<HomeCase> {};

TEST_P(NotchGeometryHome, StandsBelowTheTopPanelOfTheBuiltInOrPrimaryDisplayWithRoomForHearts)
{
    const HomeCase& c = GetParam();
    EXPECT_EQ(NotchGeometry::home(c.screens, c.primary, 100), c.feet);
}

const Screen external{{0, 0, 1920, 1080}, {0, 0, 1920, 1048}, false};
const Screen tallTopPanel{{0, 0, 1920, 1080}, {0, 0, 1920, 1020}, false};
const Screen noTopPanel{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, false};
INSTANTIATE_TEST_SUITE_P(Cases, NotchGeometryHome, testing::Values(
    // A thin top panel leaves the hearts' room above the head: 900 − 56 − 100.
    HomeCase{"BuiltInFirst", {laptop, monitor}, 1, QPointF(720, 744)},
    HomeCase{"BuiltInSecond", {monitor, laptop}, 0, QPointF(720, 744)},
    HomeCase{"NoBuiltInTakesThePrimary", {external, monitor}, 1, QPointF(2400, 880 - 56 - 100)},
    HomeCase{"NoBuiltInNoPrimaryTakesTheFirst", {external}, std::nullopt, QPointF(960, 1080 - 56 - 100)},
    HomeCase{"NoTopPanel", {noTopPanel}, std::nullopt, QPointF(960, 1080 - 56 - 100)},
    // Below a tall one the gap under it counts: 1080 − 60 − 8 − 100.
    HomeCase{"TallTopPanel", {tallTopPanel}, std::nullopt, QPointF(960, 912)},
    HomeCase{"NoScreen", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchGeometryPlace, AStoredPlaceOnARemovedScreenGoesHomeAndComesBack)
{
    const QPointF onMonitor(2000, 300);
    const std::vector<Screen> both{laptop, monitor};
    const std::vector<Screen> laptopOnly{laptop};
    EXPECT_EQ(NotchGeometry::place(onMonitor, std::nullopt, both, 0, square, 100), onMonitor);
    EXPECT_EQ(NotchGeometry::place(onMonitor, std::nullopt, laptopOnly, 0, square, 100), QPointF(720, 744));
    EXPECT_EQ(NotchGeometry::place(std::nullopt, std::nullopt, both, 0, square, 100), QPointF(720, 744));
    EXPECT_EQ(NotchGeometry::place(onMonitor, std::nullopt, {}, std::nullopt, square, 100), std::nullopt);
    // Sticking out of its screen, a place is clamped into it; into a given rectangle when one is.
    EXPECT_NEAR(NotchGeometry::place(QPointF(10, 300), std::nullopt, both, 0, square, 100)->x(), 66.33, 0.01);
    EXPECT_NEAR(NotchGeometry::place(QPointF(10, 300), QRectF(1440, -200, 1920, 1080), both, 0, square, 100)->x(),
                1440 + 66.33, 0.01);
}

struct DropCase {
    const char* name;
    QPointF drop;
    bool home;
};
class NotchGeometryDrop : public testing::TestWithParam<DropCase> {};

TEST_P(NotchGeometryDrop, SnapsHomeNearerThanTwentyEightPoints)
{
    const DropCase& c = GetParam();
    const QPointF home(720, 767);
    EXPECT_EQ(NotchGeometry::stored(c.drop, home), c.home ? std::nullopt : std::optional<QPointF>(c.drop));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotchGeometryDrop, testing::Values(
    DropCase{"AtHome", {720, 767}, true}, DropCase{"Short", {720 + 27.9, 767}, true},
    DropCase{"Exactly", {720, 767 - 28}, false}, DropCase{"Far", {100, 100}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchGeometryPlace, APetDraggedToTheTopKeepsItsHeartsOnTheScreen)
{
    const std::vector<Screen> both{laptop, monitor};
    // PetPlacement alone would let the head touch the top edge; the hearts need 56 points above it.
    EXPECT_EQ(NotchGeometry::place(QPointF(300, 880), std::nullopt, both, 0, square, 100), QPointF(300, 900 - 56 - 100));
    EXPECT_EQ(NotchGeometry::place(QPointF(300, 880), laptop.frame, both, 0, square, 100), QPointF(300, 744));
    EXPECT_EQ(NotchGeometry::place(QPointF(300, 500), laptop.frame, both, 0, square, 100), QPointF(300, 500));
    // A rectangle too low for the hearts keeps PetPlacement's centring.
    const QRectF low(0, 0, 1440, 150);
    EXPECT_EQ(NotchGeometry::place(QPointF(300, 140), low, both, 0, square, 100),
              PetPlacement::clamp(QPointF(300, 140), square, low));
}

TEST(NotchGeometryPlace, WithoutAHomeEveryDropIsStored)
{
    EXPECT_EQ(NotchGeometry::stored(QPointF(1, 1), std::nullopt), QPointF(1, 1));
}

TEST(NotchGeometryDrag, BeginsBeyondThreePoints)
{
    EXPECT_FALSE(NotchGeometry::isDrag({0, 0}, {3, 0}));
    EXPECT_FALSE(NotchGeometry::isDrag({0, 0}, {2.1, 2.1}));
    EXPECT_TRUE(NotchGeometry::isDrag({0, 0}, {2.2, 2.2}));
}

TEST(NotchGeometryDrag, ClampsIntoTheScreenUnderThePointer)
{
    const std::vector<Screen> both{laptop, monitor};
    EXPECT_EQ(NotchGeometry::dragTarget({1500, 0}, {700, 500}, square, both, 0), monitor.frame);
    // The left edge belongs to a screen, the right edge does not.
    EXPECT_EQ(NotchGeometry::dragTarget({1440, 500}, {700, 500}, square, both, 0), monitor.frame);
    // Off every screen: the pet's own screen, else home's.
    EXPECT_EQ(NotchGeometry::dragTarget({-50, 500}, {2000, 300}, square, both, 0), monitor.frame);
    EXPECT_EQ(NotchGeometry::dragTarget({-50, 500}, {-900, 300}, square, both, 1), laptop.frame);
    EXPECT_EQ(NotchGeometry::dragTarget({-50, 500}, {-900, 300}, square, {}, std::nullopt), std::nullopt);
}

}   // namespace
