/*
 * Checks the geometry that keeps a pet on screen, worked out from the point at its feet, its size
 * and the screens' rectangles, with y growing upwards. border gives the area around the feet,
 * clamp moves the feet until that area fits a screen, and screen picks the rectangle the pet
 * belongs to. One test feeds clamp's result back into border and clamp, so the functions must
 * agree on the same area.
 */
#include "Kit/Pet/PetPlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double rounded = 0.01;   // the worked numbers are given to two places
const QSizeF pet{100, 100};
const QRectF laptop{0, 0, 1440, 900};

// The slack of 1e-9 absorbs rounding when a clamped border lies exactly on an edge.
void expectInside(const QRectF& inner, const QRectF& outer)
{
    EXPECT_GE(inner.x(), outer.x() - 1e-9);
    EXPECT_GE(inner.y(), outer.y() - 1e-9);
    EXPECT_LE(inner.x() + inner.width(), outer.x() + outer.width() + 1e-9);
    EXPECT_LE(inner.y() + inner.height(), outer.y() + outer.height() + 1e-9);
}

}   // namespace

TEST(PetPlacementTest, BorderCoversEveryPoseAroundTheFeet)
{
    const QRectF b = PetPlacement::border({0, 0}, pet);
    EXPECT_NEAR(b.x(), -66.33, rounded);
    EXPECT_NEAR(b.y(), -6.11, rounded);
    EXPECT_NEAR(b.width(), 132.67, rounded);
    EXPECT_NEAR(b.height(), 141.23, rounded);

    // The border travels with the feet and keeps its size, so one set of worked numbers serves for
    // any position.
    const QRectF moved = PetPlacement::border({200, 50}, pet);
    EXPECT_NEAR(moved.x(), b.x() + 200, 1e-9);
    EXPECT_NEAR(moved.y(), b.y() + 50, 1e-9);
    EXPECT_EQ(moved.size(), b.size());
}

struct ClampCase {
    const char* name;
    QPointF feet;
    QSizeF size;
    QRectF within;
    QPointF expected;
};

class PetPlacementClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(PetPlacementClamp, KeepsTheBorderInsideOrCentred)
{
    const ClampCase& c = GetParam();
    // Each axis is handled on its own. Where the screen is too short for the border, the border is
    // centred: NarrowerThanTheBorder moves x to 50 and leaves y at 400, and LowerThanTheBorder
    // puts the feet at 50 − 64.5 = −14.5, below the screen.
    const QPointF feet = PetPlacement::clamp(c.feet, c.size, c.within);
    EXPECT_NEAR(feet.x(), c.expected.x(), rounded);
    EXPECT_NEAR(feet.y(), c.expected.y(), rounded);
}

// With the 100 × 100 pet the border reaches 66.33 to each side, 6.11 below the feet and 135.11
// above; its centre lies (1.12 × height + 17) ÷ 2 above the feet.
INSTANTIATE_TEST_SUITE_P(Cases, PetPlacementClamp, testing::Values(
    ClampCase{"AlreadyInside", {700, 400}, pet, laptop, {700, 400}},
    ClampCase{"OutOnTheLeft", {10, 400}, pet, laptop, {66.33, 400}},
    ClampCase{"OutOnTheRight", {1430, 400}, pet, laptop, {1440 - 66.33, 400}},
    ClampCase{"BelowTheBottom", {700, 0}, pet, laptop, {700, 6.11}},
    ClampCase{"AboveTheTop", {700, 850}, pet, laptop, {700, 900 - 135.11}},
    ClampCase{"OutOnTwoSides", {-500, 2000}, pet, laptop, {66.33, 900 - 135.11}},
    ClampCase{"ScreenWithAnOffset", {1500, 1000}, pet, QRectF(1440, 900, 1920, 1080), {1506.33, 1000}},
    ClampCase{"NarrowerThanTheBorder", {3, 400}, pet, QRectF(0, 0, 100, 900), {50, 400}},
    ClampCase{"LowerThanTheBorder", {700, -90}, pet, QRectF(0, 0, 1440, 100), {700, 50 - 64.5}},
    ClampCase{"PetLargerThanTheScreen", {-300, 5000}, QSizeF(2000, 2000), laptop, {720, 450 - 1128.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetPlacementTest, ClampedBorderLiesInsideTheScreen)
{
    const QRectF screen{1440, -200, 1920, 1080};
    for (const QPointF feet : {QPointF(-1e4, -1e4), QPointF(1e4, 1e4), QPointF(1441, 870), QPointF(3000, -300)}) {
        const QPointF clamped = PetPlacement::clamp(feet, pet, screen);
        expectInside(PetPlacement::border(clamped, pet), screen);
        // Clamping a second time must change nothing, or a pet that is clamped repeatedly would
        // creep.
        EXPECT_EQ(PetPlacement::clamp(clamped, pet, screen), clamped);
    }
}

struct ScreenCase {
    const char* name;
    QPointF feet;
    std::vector<QRectF> screens;
    std::optional<QRectF> expected;
};

class PetPlacementScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(PetPlacementScreen, ChoosesByTheBordersCentreThenTheFeet)
{
    const ScreenCase& c = GetParam();
    // The feet count only when the centre is on no screen. Feet at 850 put the centre at 914.5, on
    // the upper screen; feet at 830 put it at 894.5, still on the laptop. At 870 with no screen
    // above, the centre is off at 934.5 and the feet decide.
    EXPECT_EQ(PetPlacement::screen(c.feet, pet, c.screens), c.expected);
}

// The border's centre lies straight above the feet, by half of 1.12 × 100 + 17: 64.5 points.
const QRectF rightOfLaptop{1440, 0, 1920, 1080};
const QRectF aboveLaptop{0, 900, 1440, 900};
const QRectF overLaptop{200, 200, 800, 600};

// A screen owns its left edge but not its right one, so x = 1440 goes to the right-hand screen in
// either list order. The order matters where screens overlap.
INSTANTIATE_TEST_SUITE_P(Cases, PetPlacementScreen, testing::Values(
    ScreenCase{"NoScreens", {700, 400}, {}, std::nullopt},
    ScreenCase{"OnTheOnlyScreen", {700, 400}, {laptop}, laptop},
    ScreenCase{"SideBySideLeft", {1439, 400}, {laptop, rightOfLaptop}, laptop},
    ScreenCase{"SideBySideOnTheSharedEdge", {1440, 400}, {laptop, rightOfLaptop}, rightOfLaptop},
    ScreenCase{"SideBySideListedTheOtherWay", {1440, 400}, {rightOfLaptop, laptop}, rightOfLaptop},
    ScreenCase{"StackedCentreOnTheUpper", {700, 850}, {laptop, aboveLaptop}, aboveLaptop},
    ScreenCase{"StackedCentreOnTheLower", {700, 830}, {aboveLaptop, laptop}, laptop},
    ScreenCase{"CentreOffEveryScreenFeetOnOne", {700, 870}, {rightOfLaptop, laptop}, laptop},
    ScreenCase{"CentreAndFeetOffEveryScreen", {-500, -500}, {laptop, rightOfLaptop, aboveLaptop}, std::nullopt},
    ScreenCase{"OverlappingScreensFirstListedWins", {500, 400}, {overLaptop, laptop}, overLaptop}),
    [](const auto& info) { return std::string(info.param.name); });
