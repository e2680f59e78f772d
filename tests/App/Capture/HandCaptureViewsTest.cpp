/*
 * Checks the hand capture screens, from plain geometry up to the whole view. The first tests call
 * outline, guide and card functions with numbers worked out by hand; the later ones run a
 * HandCaptureModel on a fake camera, clock, access and painter and look at what HandCaptureView
 * shows for it. Hand poses fed over manual time move the model's stage, and the stage decides
 * which widget is the view's content. Painting ends in the background, so a test waits for the
 * stage after a shot, and the fixture lets held work finish before its fakes go.
 */
#include "App/Capture/CameraBox.h"
#include "App/Capture/HandCaptureView.h"
#include "App/Capture/HandGuideOverlay.h"
#include "App/Capture/HandOutline.h"
#include "App/Capture/LiveStage.h"
#include "App/Capture/ReviewStage.h"
#include "App/Capture/Stage.h"
#include "App/Capture/StageContent.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"
#include "App/Settings/DefaultPetImage.h"
#include "Kit/Hand/HandPainter.h"
#include "tests/App/Capture/CaptureFakes.h"
#include "tests/App/Controls/Stage.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <string>

namespace {

using Stage_ = HandCaptureModel::Stage;
using Kind = Stage_::Kind;
using Action = StageContent::Action;
using HandGuide::Joint;

}   // namespace

TEST(HandOutline, FillsItsRectWithTheThumbOnTheChosenSide)
{
    // An offset rect with unequal sides tells the axes and the shift apart: a unit x lands at 10 +
    // 100x and a unit y at 20 + 200y.
    const QRectF rect(10, 20, 100, 200);
    const QRectF right = HandOutline::path(rect, false).boundingRect();
    // The first finger's left side and the second finger's tip; the bottom is the wrist's open end.
    EXPECT_NEAR(right.left(), 10 + 12, 0.01);
    EXPECT_NEAR(right.top(), 20 + 0.02 * 200, 0.05);
    EXPECT_NEAR(right.bottom(), 20 + 200, 0.01);
    EXPECT_NEAR(right.right(), 10 + 99.1, 0.1) << "the thumb's curve, just inside its control point";

    // The path starts on one side of the wrist and ends on the other, both at y = 1. A closed
    // subpath would have its current position back at the start, x = 0.15.
    const QPainterPath unit = HandOutline::unit();
    EXPECT_EQ(unit.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(unit.elementAt(0)), QPointF(0.15, 1.0));
    EXPECT_EQ(unit.currentPosition(), QPointF(0.74, 1.0)) << "the wrist side stays open";

    // Mirrored, every point of the outline lies at 1 - x.
    const QPainterPath left = HandOutline::path(rect, true);
    const QPainterPath plain = HandOutline::path(rect, false);
    // The loop indexes both paths with one counter, so it may only run once their lengths agree.
    ASSERT_EQ(left.elementCount(), plain.elementCount());
    for (int i = 0; i < plain.elementCount(); ++i) {
        // In this rect 1 - x becomes 120 - x, so the thumb's extreme at 109.1 moves to 10.9, which
        // the last check looks for.
        EXPECT_NEAR(left.elementAt(i).x, 2 * rect.left() + rect.width() - plain.elementAt(i).x, 1e-9);
        EXPECT_NEAR(left.elementAt(i).y, plain.elementAt(i).y, 1e-9);
    }
    EXPECT_NEAR(left.boundingRect().left(), 10 + 0.9, 0.1) << "the thumb now on the left";
}

TEST(HandGuideOverlay, FollowsTheHandInTheMirroredPicture)
{
    const QSizeF box(400, 225);
    // Camera points run from 0 to 1 with y upwards, and the view is mirrored: x is (1 - 0.25) *
    // 400 = 300 and y is (1 - 0.25) * 225 = 168.75.
    EXPECT_EQ(HandGuideOverlay::viewPoint({0.25, 0.25}, box), QPointF(300, 168.75));
    EXPECT_FALSE(HandGuideOverlay::onLeft(std::nullopt, box)) << "without a hand the guide is on the right";
    // A hand on the camera's right shows on the user's left.
    EXPECT_TRUE(HandGuideOverlay::onLeft(readyHand(0.7), box));
    // A camera x of 0.3 shows at 0.7 * 400 = 280, right of the middle at 200, while 0.7 shows at
    // 120.
    EXPECT_FALSE(HandGuideOverlay::onLeft(readyHand(0.3), box));
    HandGuide::Pose unsure = readyHand(0.7);
    // Only the confidence changes and the position stays, so the answer turns because the wrist is
    // not believed, not because the hand moved.
    unsure.confidences[Joint::wrist] = 0.1F;
    EXPECT_FALSE(HandGuideOverlay::onLeft(unsure, box)) << "an unsure wrist counts as none";

    // The outline's size follows the box's height alone: 0.62 * 225 = 139.5 high, and 0.62 of
    // that, 86.49, wide. The second argument is the side, where 0 centres the outline at x = 296
    // and 1 at x = 104.
    const QRectF right = HandGuideOverlay::outlineFrame(box, 0);
    EXPECT_NEAR(right.height(), 0.62 * 225, 1e-9);
    EXPECT_NEAR(right.width(), 0.3844 * 225, 1e-9);
    EXPECT_EQ(right.center(), QPointF(0.74 * 400, 112.5));
    EXPECT_EQ(HandGuideOverlay::outlineFrame(box, 1).center(), QPointF(0.26 * 400, 112.5));

    EXPECT_TRUE(HandGuideOverlay::dots(std::nullopt, box).empty());
    // The unsure wrist takes no fingertip away: the five tips come back from thumb to little
    // finger, and the check on front() relies on that order.
    const std::vector<HandGuideOverlay::Dot> dots = HandGuideOverlay::dots(unsure, box);
    std::vector<Joint> joints;
    for (const auto& dot : dots)
        joints.push_back(dot.joint);
    EXPECT_EQ(joints, (std::vector<Joint>{Joint::thumbTip, Joint::indexTip, Joint::middleTip, Joint::ringTip, Joint::littleTip}));
    EXPECT_EQ(dots.front().centre, HandGuideOverlay::viewPoint(*unsure.point(Joint::thumbTip), box));
}

namespace {

// A content of nullopt means that the stage has no card, because the view shows a widget of its
// own for it.
struct CardCase {
    const char* name;
    Stage_ stage;
    std::optional<StageContent> content;
};
class StageCards : public testing::TestWithParam<CardCase> {};

}   // namespace

TEST_P(StageCards, SayWhatTheStageNeeds)
{
    EXPECT_EQ(stageContent(GetParam().stage), GetParam().content);
}

// Each case compares the whole StageContent, so a changed symbol, wording, button or action fails
// it. The failed stage's message must come through with its markup characters untouched. The case
// names become part of the test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageCards,
    testing::Values(
        CardCase{"Asking", Stage_::of(Kind::asking),
                 StageContent{"camera.fill", "Asking for the camera…", "Tessiv takes one photo of your hand. It stays on your computer.", {},
                              Action::none}},
        CardCase{"Denied", Stage_::of(Kind::denied),
                 StageContent{"video.slash.fill", "Tessiv can't see the camera",
                              "Allow Tessiv under Privacy › Camera, then open this again. You may need to quit and reopen Tessiv.",
                              "Open Settings", Action::openSettings}},
        CardCase{"NoCamera", Stage_::of(Kind::noCamera),
                 StageContent{"video.slash.fill", "No camera found", "Is another app using it? Close it and try again.", "Try again",
                              Action::tryAgain}},
        CardCase{"FailedWordForWord", Stage_::failed("Something «odd» <b>happened</b>"),
                 StageContent{"hand.raised.slash.fill", "That didn't work", "Something «odd» <b>happened</b>", "Try again", Action::tryAgain}},
        CardCase{"Live", Stage_::of(Kind::live), std::nullopt}, CardCase{"Processing", Stage_::of(Kind::processing), std::nullopt},
        CardCase{"Review", Stage_::review(FakePainter::hand()), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// GoogleTest registers the parameterised suite as Cases/StageCards, so this plain TEST can use the
// bare name without mixing fixtures in one suite.
TEST(StageCards, EverySymbolIsDrawn)
{
    // Only kinds that have a card belong in this list, since the optional is dereferenced
    // unchecked. The failed stage needs no message here because only its symbol is looked up.
    for (const Kind kind : {Kind::asking, Kind::denied, Kind::noCamera, Kind::failed})
        EXPECT_TRUE(Symbols::named(stageContent(Stage_::of(kind))->symbol)) << stageContent(Stage_::of(kind))->symbol.toStdString();
}

namespace {

// The test palm photo turned fingers up, on the camera's left of a 16:9 frame, as the camera
// would see a hand held beside the face.
QImage palmFrame()
{
    // A negative angle turns counterclockwise in Qt, which brings fingers that point right to
    // point up.
    const QImage palm = QImage(QStringLiteral(TESSIV_FIXTURES "/Vision/hand-palm.jpg")).transformed(QTransform().rotate(-90));
    QImage frame(1138, 640, QImage::Format_ARGB32_Premultiplied);
    // A QColor made from a plain RGB number is opaque, whatever its top byte holds.
    frame.fill(QColor(0x6B5A4E));
    // The temporary painter is destroyed at the end of this statement, so painting on the frame
    // has ended before it is returned.
    QPainter(&frame).drawImage(QPointF(60, 0), palm);
    return frame;
}

class HandCaptureViewTest : public testing::Test {
protected:
    HandCaptureViewTest()
    {
        theme.setAppearance(Theme::Appearance::light);
        // Each ending is kept in order, with nullopt for a capture that gave no hand, so tests can
        // check both the count and the outcome.
        model->setFinish([this](std::optional<PaintedHand> hand) { finished.push_back(std::move(hand)); });
    }

    ~HandCaptureViewTest() override
    {
        // A held painting job would keep waitForDone() blocked for good, so it is released first.
        // The wait belongs in the destructor's body because the painter and the other fakes are
        // still alive there, and a job may be using them.
        if (painter.hold)
            painter.released.release();
        QThreadPool::globalInstance()->waitForDone();
    }

    void show()
    {
        view.show();
        // Key clicks reach a button's shortcut only in an active window, so tests that send keys
        // call this instead of a bare view.show().
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    QImage render(const QString& name)
    {
        view.show();
        // The event loop gets a turn before the grab so that pending layout and stage changes are
        // in the picture.
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        keepRender(image, name);
        return image;
    }

    // The leading :: names the free helper. Without it the lookup would stop at this method, whose
    // parameters don't fit.
    void readFor(double seconds, const std::optional<HandGuide::Pose>& pose) { ::readFor(*camera, clock, seconds, pose); }

    // Takes a photo as a user would: the camera starts and a ready hand is held for 4.125 s of
    // manual time, long enough for the self-timer to run out. The result is not there on return,
    // since painting goes on in the background; wait for the stage that is expected.
    void shoot()
    {
        model->start();
        readFor(4.125, readyHand(0.25));
    }

    template <class T>
    T* content() const
    {
        // The cast gives null when another kind of widget is showing, so content<T>() also serves
        // as the test for which stage is on screen.
        return qobject_cast<T*>(view.content());
    }

    Theme theme;
    RoundedFont font = RoundedFont::choose();
    ManualClock clock{{}, 100};
    FakeAccess access;
    FakePainter painter;
    // The model's unique_ptr owns the camera. This pointer lets tests feed it and is valid only as
    // long as the model lives.
    FakeCamera* camera = new FakeCamera;
    // The model works with the fixture's own fakes, so a test can change access.answer or
    // painter.fails after this and the model follows. They are declared earlier and so outlive it.
    std::unique_ptr<HandCaptureModel> model =
        std::make_unique<HandCaptureModel>(std::unique_ptr<HandCamera>(camera), HandCaptureModel::Services{access, clock, painter.paint(), {}});
    std::vector<std::optional<PaintedHand>> finished;
    DefaultPetImage petImage;
    const std::optional<QImage>& pet = petImage.shared();
    // Declared last so that it is destroyed first, while the model, theme and pet image it was
    // given still exist.
    HandCaptureView view{*model, theme, font, petImage};
};

}   // namespace

TEST_F(HandCaptureViewTest, ShowsACardForEachStageWithoutAPicture)
{
    EXPECT_EQ(view.size(), QSize(480, 470));
    // Stage is the card widget here, while the alias Stage_ means the model's stage. Before
    // start() the model is already in the asking stage.
    ASSERT_TRUE(content<Stage>());
    EXPECT_EQ(content<Stage>()->title().text(), QStringLiteral("Asking for the camera…"));
    EXPECT_TRUE(view.content()->findChildren<SoftButton*>().empty());

    // The failure appears only after the shot, when the painting job reports back, hence the wait
    // for the stage.
    painter.fails = true;
    shoot();
    ASSERT_TRUE(waitUntil([&] { return model->stage().kind == Kind::failed; }, 5000));
    ASSERT_TRUE(content<Stage>());
    EXPECT_EQ(content<Stage>()->caption().text(), HandCaptureModel::noHand);
    const auto buttons = view.content()->findChildren<SoftButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(buttons.front()->style().prominent);
    // Trying again goes straight back to live, with no wait, because access is granted at this
    // point.
    buttons.front()->click();
    EXPECT_EQ(model->stage().kind, Kind::live);
    EXPECT_TRUE(content<LiveStage>());

    // Starting again asks the changed fake, which leads to the denied card. Its one button must
    // open the settings and not restart the camera.
    access.answer = Platform::CameraAccess::Status::denied;
    model->start();
    view.content()->findChild<SoftButton*>()->click();
    EXPECT_EQ(access.settingsOpened, 1);
}

TEST_F(HandCaptureViewTest, KeepsTheLivePictureWhilePaintingThenReviews)
{
    // Holding the painter keeps the model in processing for as long as the checks need; otherwise
    // the review could arrive before them.
    painter.hold = true;
    shoot();
    ASSERT_TRUE(waitUntil([&] { return model->stage().kind == Kind::processing; }, 5000));
    LiveStage* live = content<LiveStage>();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->adviceText(), QStringLiteral("Nice one!"));
    EXPECT_FALSE(view.cancelButton().isHidden());

    painter.released.release();
    // With hold cleared, the fixture's destructor doesn't release a second time for a job that has
    // already gone on.
    painter.hold = false;
    ASSERT_TRUE(waitUntil([&] { return model->stage().kind == Kind::review; }, 5000));
    EXPECT_TRUE(content<ReviewStage>());
    EXPECT_TRUE(view.cancelButton().isHidden()) << "no Cancel in the review";
}

TEST_F(HandCaptureViewTest, EscapeCancelsButInTheReviewRetakesAndReturnUsesTheHand)
{
    // A button's shortcut clicks it the way a press does, a moment later.
    show();
    model->start();
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }, 2000));
    EXPECT_EQ(finished, (std::vector<std::optional<PaintedHand>>{std::nullopt}));

    // The keys go to the review once it is on screen, as a person sees it before pressing.
    readFor(4.125, readyHand(0.25));
    // No new start() is needed: the finish callback only records the cancel, so the model is still
    // live and the ready hand leads on to a review.
    ASSERT_TRUE(waitUntil([&] { return model->stage().kind == Kind::review && content<ReviewStage>() && content<ReviewStage>()->isVisible(); }, 5000));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return model->stage().kind == Kind::live; }, 2000)) << "Escape retakes";
    EXPECT_EQ(finished.size(), 1u) << "and does not cancel";

    // The retake left the model live, so a second full countdown brings the next review.
    readFor(4.125, readyHand(0.25));
    ASSERT_TRUE(waitUntil([&] { return model->stage().kind == Kind::review && content<ReviewStage>() && content<ReviewStage>()->isVisible(); }, 5000));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }, 2000));
    EXPECT_EQ(finished.back(), FakePainter::hand());
}

TEST_F(HandCaptureViewTest, TheReviewShowsTheHandOverThePetOrAlone)
{
    // The stage is built on its own, without view or model, so the size set below alone decides
    // the layout. Both button callbacks do nothing.
    ReviewStage withPet(theme, font, FakePainter::painted(), pet, [] {}, [] {});
    withPet.resize(444, 320);
    withPet.show();
    QApplication::processEvents();
    EXPECT_EQ(withPet.panel().height(), ReviewStage::panelHeight);
    const QRectF hand = withPet.handRect();
    ASSERT_TRUE(withPet.petRect());
    EXPECT_NEAR(hand.height(), 150, 0.01) << "a tall picture fits the hand's box by its height";
    EXPECT_NEAR(hand.width(), 100, 0.01);
    // The pet starts 26 above the hand's lower edge, so the pair is 150 - 26 + 96 = 220 high, and
    // it is this whole height that is centred in the panel.
    EXPECT_NEAR(withPet.petRect()->top(), hand.bottom() - 26, 1e-9);
    EXPECT_NEAR(withPet.petRect()->height(), 96, 1e-9);
    EXPECT_NEAR((hand.top() + withPet.petRect()->bottom()) / 2, withPet.panel().center().y(), 0.01) << "the pair is centred";
    const QImage picture = withPet.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(hand.center().toPoint())), QColor(0xE0A080)) << "the hand lies over the pet";
    EXPECT_TRUE(near(QColor(picture.pixel(withPet.panel().topLeft().toPoint() + QPoint(20, 20))), ReviewStage::panelColour, 1));

    ReviewStage alone(theme, font, FakePainter::painted(), std::nullopt, [] {}, [] {});
    alone.resize(444, 320);
    alone.show();
    QApplication::processEvents();
    // Without a pet there is no pet rect at all, and the hand is centred by itself instead of
    // keeping its place in the pair.
    EXPECT_FALSE(alone.petRect());
    EXPECT_NEAR(alone.handRect().center().y(), alone.panel().center().y(), 0.01);
}

TEST_F(HandCaptureViewTest, TheLivePictureIsMirroredAndTheGuideTurnsMintWhenReady)
{
    model->start();
    QImage frame(160, 90, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::blue);
    QPainter(&frame).fillRect(0, 0, 80, 90, Qt::red);   // the camera's left half
    camera->preview(frame);
    render(QStringLiteral("capture-mirror"));
    CameraBox& box = content<LiveStage>()->box();
    const QRectF shown = box.box();
    EXPECT_NEAR(shown.width() / shown.height(), 16.0 / 9.0, 0.01);
    const QImage picture = box.grab().toImage();
    // Takes fractions of the shown picture. Both samples miss the guide: its outline is centred at
    // 0.74 and spans about 0.63 to 0.85 across and 0.19 to 0.81 down, so 0.9 and 0.1 lie outside
    // it.
    const auto at = [&](double x, double y) { return QColor(picture.pixel(QPointF(shown.left() + x * shown.width(), shown.top() + y * shown.height()).toPoint())); };
    EXPECT_EQ(at(0.1, 0.1), QColor(Qt::blue)) << "the camera's right is on the user's left";
    EXPECT_EQ(at(0.9, 0.1), QColor(Qt::red));

    // A ready hand: the outline's line in mint at the guide's right-hand place.
    readFor(0.125, readyHand(0.25));
    // The guide's animation runs in real time, which the manual clock doesn't move, so the test
    // waits it out with the event loop running.
    QTest::qWait(HandGuideOverlay::sideAnimationMs + 50);
    const QImage ready = box.grab().toImage();
    // A hand at camera x 0.25 shows at 0.75, so the guide stays on side 0. The frame is relative
    // to the picture and has to be shifted by the picture's corner inside the box.
    const QRectF outline = HandGuideOverlay::outlineFrame(shown.size(), 0).translated(shown.topLeft());
    // The first finger's left edge runs down from y = 0.215 to 0.48 at x = 0.12 of the outline.
    const QPoint edge = QPointF(outline.left() + 0.12 * outline.width(), outline.top() + 0.35 * outline.height()).toPoint();
    EXPECT_EQ(QColor(ready.pixel(edge)), theme.colour(Theme::mint));
    EXPECT_EQ(content<LiveStage>()->adviceText(), HandGuide::message(HandGuide::Advice::ready));
}

TEST_F(HandCaptureViewTest, RendersEveryStageInBothAppearances)
{
    // The renders show a hand drawn by the real painter, handed out by the fake one.
    painter.image = HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl);
    for (const Theme::Appearance appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark") : QString();
        theme.setAppearance(appearance);
        auto made = std::make_unique<FakeCamera>();
        FakeCamera* cam = made.get();
        // Each appearance gets a fresh camera and model, so no stage carries over. The view is
        // declared after the model and goes before it.
        HandCaptureModel stages(std::move(made), HandCaptureModel::Services{access, clock, painter.paint(), {}});
        HandCaptureView shown(stages, theme, font, petImage);
        const auto grab = [&](const QString& name) {
            shown.show();
            QApplication::processEvents();
            const QImage image = shown.grab().toImage();
            keepRender(image, QStringLiteral("capture-") + name + suffix);
            return image;
        };
        const auto read = [&](double seconds, const std::optional<HandGuide::Pose>& pose) { ::readFor(*cam, clock, seconds, pose); };

        access.answer = Platform::CameraAccess::Status::notDetermined;
        stages.start();
        grab(QStringLiteral("asking"));
        access.answer = Platform::CameraAccess::Status::denied;
        stages.start();
        grab(QStringLiteral("denied"));
        cam->fails = true;
        // startCamera() doesn't ask for access: the answer is still denied here, yet the stages
        // below reach live and review.
        stages.startCamera();
        const QImage noCamera = grab(QStringLiteral("noCamera"));
        // The point is the middle of the 480 × 470 view.
        EXPECT_EQ(QColor(noCamera.pixel(240, 235)), theme.colour(Theme::surface)) << "the card fills the middle";
        cam->fails = false;

        stages.startCamera();
        cam->preview(palmFrame());
        grab(QStringLiteral("live-nohand"));
        // This is part of the 4.125 s that a shot takes, so the countdown is showing and no photo
        // is taken yet.
        read(2.125, readyHand(0.22));
        QTest::qWait(CameraBox::countdownMs + 100);
        grab(QStringLiteral("live-countdown"));
        read(0.125, HandGuide::Pose());   // a frame without a hand, inside the grace
        read(0.125, readyHand(0.8));
        // The hand at 0.8 shows at 0.2, so the guide crosses to the left and needs its animation
        // time before the grab.
        QTest::qWait(HandGuideOverlay::sideAnimationMs + 50);
        grab(QStringLiteral("live-left"));

        painter.hold = true;
        stages.startCamera();
        read(4.125, readyHand(0.22));
        ASSERT_TRUE(waitUntil([&] { return stages.stage().kind == Kind::processing; }, 5000));
        // The flash rises, holds and fades in real time. Once all three have passed, the render
        // shows the processing stage without it.
        QTest::qWait(CameraBox::flashRiseMs + CameraBox::flashHoldMs + CameraBox::flashFadeMs + 100);
        grab(QStringLiteral("processing"));
        painter.hold = false;
        painter.released.release();
        ASSERT_TRUE(waitUntil([&] { return stages.stage().kind == Kind::review; }, 5000));
        grab(QStringLiteral("review"));

        painter.fails = true;
        stages.startCamera();
        read(4.125, readyHand(0.22));
        ASSERT_TRUE(waitUntil([&] { return stages.stage().kind == Kind::failed; }, 5000));
        grab(QStringLiteral("failed"));
        // The painter is shared by both appearances, and the second round needs it working again
        // for its review.
        painter.fails = false;
    }
}
