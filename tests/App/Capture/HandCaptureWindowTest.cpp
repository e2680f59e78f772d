/*
 * Runs whole captures through HandCaptureWindow and checks how each one ends. A capture opens a
 * window, makes its own fake camera and reports once to the completion given to present(), whether
 * the model finishes, the window closes, another capture replaces it or the owner goes. The
 * completion notes the window and the camera's stops at that very moment, so the tests can see
 * that both were dealt with before it was called. Windows are watched through QPointer because
 * they are deleted later than the ending.
 */
#include "App/Capture/HandCaptureController.h"
#include "App/Capture/HandCaptureWindow.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "tests/App/Capture/CaptureFakes.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using Kind = HandCaptureModel::Stage::Kind;

class HandCaptureWindowTest : public testing::Test {
protected:
    // What one capture's completion saw when it was called.
    struct Ending {
        std::optional<PaintedHand> hand;
        bool windowShown;
        int cameraStops;
    };

    // Makes the services for the owner. Each new camera counts its stops in the next slot of the
    // fixture's array, so the count can still be read once the camera is gone. There are two
    // slots, so a test may open at most two captures, and it must present them as 0 and then 1 for
    // index and slot to match.
    HandCaptureWindow::Services services()
    {
        return {theme, font, access, clock,
                [this] {
                    auto camera = std::make_unique<FakeCamera>();
                    camera->stopsSeen = &stops[cameras++];
                    return camera;
                },
                painter.paint(), {}};
    }

    // Presents a capture whose endings go to the list at index.
    void present(std::size_t index)
    {
        owner->present([this, index](std::optional<PaintedHand> hand) {
            // The window is looked up when the capture ends, not when it is presented, because
            // windows[index] is filled in only after present() returns. A deleted window reads as
            // null and counts as not shown.
            const QPointer<RoomWindow> window = windows[index];
            endings[index].push_back({std::move(hand), window && window->isVisible(), stops[index]});
        });
        windows[index] = owner->current()->window();
    }

    // Valid only while a capture is open: after an ending the owner has no current controller to
    // dereference.
    [[nodiscard]] HandCaptureController& current() const { return *owner->current(); }

    Theme theme;
    RoundedFont font = RoundedFont::choose();
    FakeAccess access;
    ManualClock clock;
    FakePainter painter;
    int cameras = 0;
    std::array<int, 2> stops{};
    std::array<QPointer<RoomWindow>, 2> windows;
    std::array<std::vector<Ending>, 2> endings;
    // Declared last and so destroyed first: an owner with an open capture ends it on its way out,
    // and that completion still writes to endings and reads windows and stops.
    std::unique_ptr<HandCaptureWindow> owner = std::make_unique<HandCaptureWindow>(services());
};

// The end function is one way to finish an open capture, and withHand says whether the completion
// should then receive a hand.
struct EndCase {
    const char* name;
    std::function<void(HandCaptureController&)> end;
    bool withHand;
};
class HandCaptureEnds : public HandCaptureWindowTest, public testing::WithParamInterface<EndCase> {};

}   // namespace

TEST_P(HandCaptureEnds, CallDoneOnceAfterTheWindowClosedAndTheCameraStopped)
{
    present(0);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Your hand"));
    EXPECT_EQ(windows[0]->size(), QSize(480, 470));
    EXPECT_EQ(current().model().stage().kind, Kind::live) << "access was granted, so the camera started at once";
    EXPECT_EQ(access.requests, 0);

    GetParam().end(current());
    // The completion has run by the time the call returns, with no turn of the event loop in
    // between.
    ASSERT_EQ(endings[0].size(), 1u);
    EXPECT_EQ(endings[0][0].hand.has_value(), GetParam().withHand);
    EXPECT_FALSE(endings[0][0].windowShown);
    // The camera may be stopped more than once on the way out; what matters is at least one stop
    // before the completion.
    EXPECT_GE(endings[0][0].cameraStops, 1);
    EXPECT_FALSE(owner->current());

    // The controller with its window and camera goes on the next turn, never inside its ending.
    EXPECT_TRUE(windows[0]);
    QApplication::processEvents();
    EXPECT_FALSE(windows[0]);
    owner.reset();
    EXPECT_EQ(endings[0].size(), 1u) << "nothing more when the owner goes";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HandCaptureEnds,
    testing::Values(EndCase{"UseThisHand", [](HandCaptureController& c) { c.model().finish(FakePainter::hand()); }, true},
                    EndCase{"Cancel", [](HandCaptureController& c) { c.model().finish(std::nullopt); }, false},
                    EndCase{"CloseButton", [](HandCaptureController& c) { c.window()->close(); }, false},
                    EndCase{"FinishedTwice",
                            [](HandCaptureController& c) {
                                HandCaptureModel& model = c.model();
                                // The model can be called again after this because its controller
                                // is deleted only on a later turn. The first ending counts, so the
                                // hand that follows must not reach the completion.
                                model.finish(std::nullopt);
                                model.finish(FakePainter::hand());
                            },
                            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandCaptureWindowTest, ASecondPresentEndsTheFirstWithNothingBeforeTheNewWindowOpens)
{
    present(0);
    // The position is kept because the replacement has to open exactly where the first window
    // stood.
    const QPoint place = windows[0]->pos();
    present(1);
    ASSERT_EQ(endings[0].size(), 1u);
    EXPECT_FALSE(endings[0][0].hand);
    EXPECT_FALSE(endings[0][0].windowShown);
    EXPECT_GE(endings[0][0].cameraStops, 1) << "the first camera stopped before the second was made";
    EXPECT_TRUE(endings[1].empty());
    EXPECT_TRUE(windows[1]->isVisible());
    EXPECT_EQ(windows[1]->pos(), place);
    QApplication::processEvents();
    EXPECT_FALSE(windows[0]);
    EXPECT_TRUE(windows[1]);

    current().model().finish(std::nullopt);
    // The replaced capture stays at its one ending; finishing the second reaches only the second's
    // completion.
    EXPECT_EQ(endings[0].size(), 1u);
    EXPECT_EQ(endings[1].size(), 1u);
}

TEST_F(HandCaptureWindowTest, AnOpenCaptureEndsWithNothingWhenTheOwnerGoes)
{
    present(0);
    owner.reset();
    ASSERT_EQ(endings[0].size(), 1u);
    EXPECT_FALSE(endings[0][0].hand);
    // No events are processed here: unlike an ordinary ending, destroying the owner deletes the
    // window at once.
    EXPECT_FALSE(windows[0]);
}

TEST(HandCaptureController, PlacesTheWindowTenPointsBelowTheTopOfTheScreensUsableArea)
{
    // Rules' points, y upwards: a screen of 1440 × 900 whose top panel takes 30 points.
    const NotchGeometry::Screen screen{{0, 0, 1440, 900}, {0, 0, 1440, 870}, true};
    // With y upwards the rect's y is the window's lower edge: 870 - 10 - 470 = 390, and x centres
    // it at (1440 - 480) / 2 = 480.
    EXPECT_EQ(HandCaptureController::frame(screen, {480, 470}), QRectF(480, 390, 480, 470));
    const NotchGeometry::Screen right{{1440, 100, 1920, 1080}, {1440, 150, 1920, 1000}, false};
    // The screen's offset counts too: the usable top is 150 + 1000 = 1150, so y is 1150 - 10 - 470
    // = 670, and x is 1440 + (1920 - 480) / 2 = 2160.
    EXPECT_EQ(HandCaptureController::frame(right, {480, 470}), QRectF(1440 + 720, 150 + 1000 - 480, 480, 470));
}
