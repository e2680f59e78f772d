/*
 * Takes HandCaptureModel through its stages with a fake camera, fake access and a fake painter. It
 * starts at asking and goes to denied, noCamera or live; a hand held ready for four seconds takes
 * the shot, and the photo passes through processing to review or failed, from where startCamera
 * leads back to live. Time passes only as readFor feeds readings and moves the manual clock, while
 * snapshots and paintings come back on later turns of the event loop and must be waited for.
 */
#include "App/Capture/HandCaptureModel.h"

#include "tests/App/Capture/CaptureFakes.h"
#include "tests/WaitUntil.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <string>

namespace {

using Stage = HandCaptureModel::Stage;
using Kind = Stage::Kind;
using Status = Platform::CameraAccess::Status;
using HandGuide::Advice;

// The model owns the camera, so the plain pointer kept here is valid only until the model is
// reset.
class HandCaptureModelTest : public testing::Test {
protected:
    HandCaptureModelTest()
    {
        auto made = std::make_unique<FakeCamera>();
        camera = made.get();
        model = std::make_unique<HandCaptureModel>(std::move(made), HandCaptureModel::Services{access, clock, painter.paint(), [this] { ++clicks; }});
    }

    // It hides the free function of the same name, hence the :: in the call.
    void readFor(double seconds, const std::optional<HandGuide::Pose>& pose = readyHand()) { ::readFor(*camera, clock, seconds, pose); }

    static constexpr double step = readingStep;

    // Live, then a ready hand held until the shot.
    void shoot()
    {
        model->start();
        ASSERT_EQ(model->stage().kind, Kind::live);
        // 33 readings, an eighth of a second apart: the first at 0, the last at exactly 4 seconds,
        // which takes the shot.
        readFor(4.125);
        ASSERT_EQ(camera->snapshots, 1);
    }

    bool reaches(Kind kind)
    {
        // The fake camera hands its picture over from a timer, so the stage can't change before
        // the event loop has turned.
        return waitUntil([&] { return model->stage().kind == kind; }, 5000);
    }

    ManualClock clock{{}, 100};
    FakeAccess access;
    FakePainter painter;
    int clicks = 0;
    FakeCamera* camera;
    // Declared after the clock, the access and the painter, so that it is destroyed before them.
    std::unique_ptr<HandCaptureModel> model;
};

struct AccessCase {
    const char* name;
    Status status;
    // Empty means that the access was already settled and the model must not ask, so requests is
    // 0.
    std::optional<bool> granted;   // the answer to the request, when there is one
    bool cameraFails;
    Kind stage;
    int requests;
};
class HandCaptureAccess : public HandCaptureModelTest, public testing::WithParamInterface<AccessCase> {};

}   // namespace

TEST_P(HandCaptureAccess, StartsTheStageTheAccessAndTheCameraAllow)
{
    const AccessCase& c = GetParam();
    access.answer = c.status;
    camera->fails = c.cameraFails;
    EXPECT_EQ(model->stage().kind, Kind::asking);
    model->start();
    if (c.granted) {
        // The fake only stores the answer callback, so the model stays at asking until the test
        // calls it.
        EXPECT_EQ(model->stage().kind, Kind::asking);
        ASSERT_TRUE(access.pending);
        access.pending(*c.granted);
    }
    EXPECT_EQ(model->stage().kind, c.stage);
    EXPECT_EQ(access.requests, c.requests);
    EXPECT_EQ(model->isRunning(), c.stage == Kind::live);
    EXPECT_EQ(camera->starts, c.stage == Kind::live ? 1 : 0);
}

// Restricted ends at denied as well. A failing camera shows only once access is given, since the
// model sets the camera up after that.
INSTANTIATE_TEST_SUITE_P(Cases, HandCaptureAccess,
                         testing::Values(AccessCase{"Authorised", Status::authorised, std::nullopt, false, Kind::live, 0},
                                         AccessCase{"AuthorisedWithoutCamera", Status::authorised, std::nullopt, true, Kind::noCamera, 0},
                                         AccessCase{"Denied", Status::denied, std::nullopt, false, Kind::denied, 0},
                                         AccessCase{"Restricted", Status::restricted, std::nullopt, false, Kind::denied, 0},
                                         AccessCase{"AskedAndGranted", Status::notDetermined, true, false, Kind::live, 1},
                                         AccessCase{"AskedAndRefused", Status::notDetermined, false, false, Kind::denied, 1},
                                         AccessCase{"GrantedWithoutCamera", Status::notDetermined, true, true, Kind::noCamera, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandCaptureModelTest, AnAnswerAfterTheModelIsGoneChangesNothing)
{
    access.answer = Status::notDetermined;
    model->start();
    // The callback stays in the fake access, which outlives the model and its camera; the test
    // passes if calling it does no harm.
    model.reset();
    access.pending(true);   // must not touch the model
}

TEST_F(HandCaptureModelTest, TryAgainSetsTheCameraUpAgain)
{
    camera->fails = true;
    model->start();
    EXPECT_EQ(model->stage().kind, Kind::noCamera);
    // The aspect of 4:3 differs from the model's initial 16:9, so a reading that slipped through
    // would show.
    camera->read({readyHand(), std::nullopt, 4.0 / 3.0});
    EXPECT_EQ(model->advice(), Advice::noHand) << "no readings while there is no camera";
    EXPECT_EQ(model->aspect(), 16.0 / 9.0);

    camera->fails = false;
    model->startCamera();
    EXPECT_EQ(model->stage().kind, Kind::live);
    // One for the failed attempt and one for this.
    EXPECT_EQ(camera->configures, 2);
    camera->read({readyHand(), std::nullopt, 4.0 / 3.0});
    EXPECT_EQ(model->advice(), Advice::ready);
    EXPECT_EQ(model->aspect(), 4.0 / 3.0);
    EXPECT_EQ(model->pose(), readyHand());
}

TEST_F(HandCaptureModelTest, CountsThreeTwoOneAndShootsOnceAtFourSeconds)
{
    model->start();
    QSignalSpy flashes(model.get(), &HandCaptureModel::flashed);
    std::vector<std::optional<int>> shown;
    // Notes the number at each change signal, so a repeated or skipped number would break the
    // sequence below.
    QObject::connect(model.get(), &HandCaptureModel::countdownChanged, [&] { shown.push_back(model->countdown()); });
    const double begun = clock.monotonic();
    std::optional<double> firedAt;
    // The limit of 6 seconds ends the loop if the shot never comes.
    while (!firedAt && clock.monotonic() - begun < 6) {
        camera->read({readyHand(), std::nullopt, 16.0 / 9.0});
        // Taken before the clock advances, so it is the time of the very reading that fired.
        if (camera->snapshots > 0)
            firedAt = clock.monotonic() - begun;
        clock.advance(step);
    }
    ASSERT_TRUE(firedAt);
    // Exact equality works because eighths of a second add up without rounding.
    EXPECT_EQ(*firedAt, 4.0);
    EXPECT_EQ(shown, (std::vector<std::optional<int>>{3, 2, 1, std::nullopt}));
    EXPECT_EQ(flashes.count(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->stage().kind, Kind::live) << "until the snapshot comes back";

    // The shot is taken once: later readings change nothing.
    readFor(2, std::nullopt);
    // A reading without a hand would turn the advice to noHand, so ready shows that it was
    // ignored.
    EXPECT_EQ(model->advice(), Advice::ready);
    EXPECT_EQ(camera->snapshots, 1);
    EXPECT_EQ(model->countdown(), std::nullopt);
}

TEST_F(HandCaptureModelTest, AGapOverAThirdOfASecondStartsTheRunAgain)
{
    model->start();
    // Readings at 0 to 1.375 seconds; the 3 came with the one at 1.
    readFor(1.5);
    EXPECT_EQ(model->countdown(), 3);
    // A lapse of a quarter of a second keeps the run...
    readFor(0.25, std::nullopt);
    EXPECT_EQ(model->advice(), Advice::noHand);
    EXPECT_EQ(model->countdown(), 3);
    // The readings at 1.75, 1.875 and 2 seconds bring the 2 on time: the lapse neither reset the
    // run nor held it up.
    readFor(0.375);
    EXPECT_EQ(model->countdown(), 2);
    // ...a longer one ends it, and the next second of readiness shows no number.
    readFor(0.5, std::nullopt);
    EXPECT_EQ(model->countdown(), std::nullopt);
    // Eight readings, the last only 0.875 seconds into the new run, so there is no number yet; the
    // next one, at a full second, shows 3.
    readFor(1.0);
    EXPECT_EQ(model->countdown(), std::nullopt);
    readFor(step);
    EXPECT_EQ(model->countdown(), 3);
    EXPECT_EQ(camera->snapshots, 0);
}

TEST_F(HandCaptureModelTest, ThePhotoIsPaintedForReviewAndRetakeStartsAfresh)
{
    shoot();
    ASSERT_TRUE(reaches(Kind::review));
    EXPECT_EQ(model->stage(), Stage::review(FakePainter::hand()));
    EXPECT_EQ(camera->stops, 1) << "stopped when the snapshot came back";
    EXPECT_EQ(painter.paintings, 1);

    // Retake: the same call that tries again after a camera failure also clears the old pose,
    // countdown and advice.
    model->startCamera();
    EXPECT_EQ(model->stage().kind, Kind::live);
    EXPECT_EQ(model->pose(), std::nullopt);
    EXPECT_EQ(model->countdown(), std::nullopt);
    EXPECT_EQ(model->advice(), Advice::noHand);
    EXPECT_TRUE(model->isRunning());
    // The self-timer starts from scratch: a full second of settling before the first number.
    readFor(1.0);
    EXPECT_EQ(model->countdown(), std::nullopt);
    // With the second before, this makes 4.125 seconds again, so the last reading, at 4 seconds,
    // takes the second photo.
    readFor(3.125);
    EXPECT_EQ(camera->snapshots, 2);
}

struct FailureCase {
    const char* name;
    bool picture;
    bool paintFails;
    QString message;
};
class HandCaptureFailures : public HandCaptureModelTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HandCaptureFailures, SayWhatWentWrong)
{
    const FailureCase& c = GetParam();
    // An empty picture stands for a snapshot without a frame; the model must then fail without
    // calling the painter, hence the 0 paintings below.
    if (!c.picture)
        camera->picture.reset();
    painter.fails = c.paintFails;
    shoot();
    ASSERT_TRUE(reaches(Kind::failed));
    EXPECT_EQ(model->stage(), Stage::failed(c.message));
    EXPECT_EQ(painter.paintings, c.picture ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandCaptureFailures,
                         testing::Values(FailureCase{"NoPicture", false, false, QStringLiteral("The camera didn't give us a picture. Try again?")},
                                         FailureCase{"NoHandInThePhoto", true, true, QStringLiteral("Couldn't find your hand in the photo. Try again?")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandCaptureModelTest, APaintingThatEndsAfterTheCaptureMovedOnIsDropped)
{
    // Set before the shot, so that the painting blocks and the stage stays at processing while the
    // test moves on.
    painter.hold = true;
    shoot();
    ASSERT_TRUE(reaches(Kind::processing));
    model->startCamera();
    // The semaphore remembers the release, so it doesn't matter whether the painting has reached
    // its acquire yet.
    painter.released.release();
    ASSERT_TRUE(waitUntil([&] { return painter.paintings == 1; }, 5000));
    // The count rises when a painting begins, so this leaves time for its result to come back and
    // be dropped.
    QTest::qWait(50);
    EXPECT_EQ(model->stage().kind, Kind::live);
}

TEST_F(HandCaptureModelTest, APaintingThatEndsAfterTheModelIsGoneComesBackToNothing)
{
    painter.hold = true;
    shoot();
    ASSERT_TRUE(reaches(Kind::processing));
    model.reset();
    painter.released.release();
    // The painting uses the fixture's painter, so it must have ended before the fixture goes.
    QThreadPool::globalInstance()->waitForDone();
    // Turns the event loop once more, so that a result posted by the painting arrives with the
    // model already gone.
    QTest::qWait(20);
}

TEST_F(HandCaptureModelTest, FinishGoesToWhoeverSetItAndOpenSettingsToTheAccess)
{
    model->finish(std::nullopt);   // unset: ignored
    std::vector<std::optional<PaintedHand>> finished;
    model->setFinish([&](std::optional<PaintedHand> hand) { finished.push_back(std::move(hand)); });
    model->finish(FakePainter::hand());
    model->finish(std::nullopt);
    // Both calls arrive in order, the empty one too: once a receiver is set, finishing without a
    // hand is passed on as well.
    EXPECT_EQ(finished, (std::vector<std::optional<PaintedHand>>{FakePainter::hand(), std::nullopt}));
    model->openPrivacySettings();
    EXPECT_EQ(access.settingsOpened, 1);
}
