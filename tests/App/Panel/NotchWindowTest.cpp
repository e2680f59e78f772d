// The pet panel on Qt's offscreen platform with two screens: a primary monitor and a built-in
// panel to its right (tests/fixtures/Screens/two-screens.json).

#include "App/Panel/NotchWindow.h"

#include "App/Panel/DragView.h"
#include "tests/App/Panel/PetPanelFixture.h"

#include "Kit/Pet/PetPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Screen points, y upwards from the primary's bottom: the built-in panel's top is at 1080.
// No top panel: the hearts' room above the head decides.
constexpr QPointF home{1920 + 720, 1080 - NotchGeometry::heartRoom - 100};

class NotchWindowTest : public testing::Test, protected PetPanelFixture {
protected:
    NotchWindowTest()
    {
        make();
        window = std::make_unique<NotchWindow>(services());
        window->setIsShown(true);
        window->applyPreferences();
    }
    DragView& drag() { return static_cast<DragView&>(*window->panel()); }
    // Qt's global coordinates of a point in screen points.
    static QPointF qt(QPointF p) { return {p.x(), 1080 - p.y()}; }
    void dragBy(QPointF from, QPointF by)
    {
        drag().onDown(qt(from));
        drag().onDrag(qt(from + by / 2));
        drag().onDrag(qt(from + by));
        drag().onUp();
    }

    std::unique_ptr<NotchWindow> window;
};

TEST_F(NotchWindowTest, StandsAtHomeOnTheBuiltInPanelWithOnlyThePetTakingClicks)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the two-screen layout did not load";
    ASSERT_TRUE(NotchWindow::screen());
    EXPECT_TRUE(NotchWindow::screen()->isBuiltIn);
    EXPECT_EQ(window->feet(), home);
    EXPECT_TRUE(window->panel()->isVisible());
    const QSizeF body = PetDrawing::bodySize(model->sprite().image, 100);
    const QRect g = window->panel()->geometry();
    const QRectF frame = NotchGeometry::panelFrame(home, body);
    EXPECT_EQ(g.size(), QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height()))));
    EXPECT_NEAR(g.center().x(), home.x(), 1);
    EXPECT_EQ(model->petScreenRect(), QRectF(home.x() - body.width() / 2, home.y(), body.width(), body.height()));
    // The pet's rectangle in the panel's own coordinates, standing on the canvas's feet point.
    const QRect pet = window->inputRegion();
    EXPECT_NEAR(pet.width(), body.width(), 2);
    EXPECT_NEAR(pet.height(), body.height(), 2);
    EXPECT_NEAR(pet.bottom() + 1, PetDrawing::layout(model->sprite().image, g.size(), 100).feet.y(), 1);

    const Qt::WindowFlags flags = window->panel()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
}

TEST_F(NotchWindowTest, OpacityAloneSetsTheAlphaAndNothingElse)
{
    const QRect before = window->panel()->geometry();
    // Watched rather than compared: a new view may take the freed one's address.
    const QPointer<PetView> view = window->view();
    defaults.setNumber(Preferences::petOpacityKey, 0.5);
    EXPECT_NEAR(window->panel()->windowOpacity(), 0.5, 0.01);
    EXPECT_EQ(window->view(), view.data());
    EXPECT_EQ(window->panel()->geometry(), before);

    defaults.setNumber(Preferences::petHeightKey, 140);
    EXPECT_TRUE(view.isNull()) << "the view is rebuilt";
    EXPECT_EQ(window->view()->petHeight(), 140);
    EXPECT_EQ(window->feet(), QPointF(home.x(), 1080 - NotchGeometry::heartRoom - 140));
}

TEST_F(NotchWindowTest, ShowingFollowsTheOwnerAndTheShowPetPreference)
{
    defaults.setBoolean(Preferences::showPetKey, false);
    EXPECT_FALSE(window->panel()->isVisible());
    EXPECT_FALSE(model->windowVisible());
    EXPECT_TRUE(window->inputRegion().isEmpty());
    defaults.setBoolean(Preferences::showPetKey, true);
    EXPECT_TRUE(window->panel()->isVisible());
    EXPECT_TRUE(model->windowVisible());

    window->setIsShown(false);
    window->applyPreferences();
    EXPECT_FALSE(window->panel()->isVisible());
}

TEST_F(NotchWindowTest, APanelNotOnScreenHasNoRunningTimeline)
{
    // A panel made and never shown, as it stays while the account is signed out.
    NotchWindow unshown(services());
    EXPECT_FALSE(unshown.view()->isAnimating());
    window->setIsShown(false);
    window->applyPreferences();
    EXPECT_FALSE(window->view()->isAnimating());
    window->setIsShown(true);
    window->applyPreferences();
    EXPECT_TRUE(window->view()->isAnimating());
}

TEST_F(NotchWindowTest, APressWithoutMovementChangesNothing)
{
    const QRect before = window->panel()->geometry();
    drag().onDown(qt(home + QPointF(0, 50)));
    EXPECT_EQ(window->inputRegion(), window->panel()->rect());   // the whole panel while pressed
    drag().onDrag(qt(home + QPointF(2, 52)));
    EXPECT_FALSE(model->isDragging());
    drag().onUp();
    EXPECT_EQ(window->panel()->geometry(), before);
    EXPECT_FALSE(Preferences::petPosition(defaults));
    EXPECT_EQ(window->inputRegion().size().height(), 100);
}

TEST_F(NotchWindowTest, ADragMovesThePetAndStoresItsPlaceUnlessDroppedNearHome)
{
    const QPointF grip = home + QPointF(0, 50);
    drag().onDown(qt(grip));
    drag().onDrag(qt(grip + QPointF(-300, -200)));
    EXPECT_TRUE(model->isDragging());
    EXPECT_EQ(window->feet(), home + QPointF(-300, -200));
    drag().onUp();
    EXPECT_FALSE(model->isDragging());
    EXPECT_EQ(Preferences::petPosition(defaults), home + QPointF(-300, -200));
    EXPECT_EQ(window->position(), home + QPointF(-300, -200));

    // Across onto the monitor, the pet is clamped into it.
    dragBy(grip + QPointF(-300, -200), QPointF(-2500, 0));
    ASSERT_TRUE(window->position());
    const QRectF border = PetPlacement::border(*window->position(), PetDrawing::bodySize(model->sprite().image, 100));
    EXPECT_NEAR(border.x(), 0, 1e-9);

    // Dropped back beside home, the clamp below the screen's top leaves it within 28 points:
    // home, with nothing stored.
    dragBy(*window->position() + QPointF(0, 50), home - *window->position() + QPointF(5, 0));
    EXPECT_FALSE(Preferences::petPosition(defaults));
    EXPECT_EQ(window->feet(), home);
}

TEST_F(NotchWindowTest, AStoredPlaceOffEveryScreenShowsThePetAtHomeAndKeepsThePlace)
{
    Preferences::setPetPosition(defaults, QPointF(-5000, 300));
    EXPECT_EQ(window->feet(), home);
    EXPECT_EQ(Preferences::petPosition(defaults), QPointF(-5000, 300));
}

}   // namespace
