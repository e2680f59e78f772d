// Capturing a hand in the whole application on a real X server, with a video of the test palm in
// place of the camera (TESSIV_CAMERA_VIDEO): signed in against the local service, the Camera tile
// of the Petting tab is clicked with the X pointer, the self-timer counts down, the shutter fires,
// the review shows the painted hand, and "Use this hand" stores it and puts it on the pet.

#include "App/Application/TessivApp.h"
#include "App/Capture/HandCaptureController.h"
#include "App/Capture/HandCaptureModel.h"
#include "App/Capture/HandCaptureWindow.h"
#include "App/Capture/ReviewStage.h"
#include "App/Cloud/Cloud.h"
#include "App/Controls/SoftButton.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Panel/NotchWindow.h"
#include "App/Pet/PetModel.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/RenameDialog.h"
#include "App/Settings/PettingRoom.h"
#include "App/Settings/SettingsTab.h"
#include "App/Settings/SettingsView.h"
#include "App/SignIn/SignInView.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Hand/HandStore.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/App/Application/Desk.h"
#include "tests/App/Application/LocalCloud.h"
#include "tests/App/Application/SignInSteps.h"
#include "tests/App/Application/XPointer.h"
#include "tests/App/Capture/PalmClip.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <set>
#include <vector>

namespace {

bool onScreen(const QWidget* window)
{
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

}   // namespace

TEST(HandCaptureX11, TheCameraTileCapturesAHandThatThePetThenWears)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing: run scripts/install-deps";
    QTemporaryDir clips;
    const QString clip = PalmClip::make(clips, PalmClip::Pose::raised);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg with Theora is missing: no clip to play";
    qputenv("TESSIV_CAMERA_VIDEO", clip.toLocal8Bit());

    QTemporaryDir home;
    Desk::setFolders(home);
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    LocalCloud::use(service);
    const QString email = QStringLiteral("capture@example.com");

    QApplication::setQuitOnLastWindowClosed(false);   // as the program entry has it
    Platform::SingleInstance instance;
    ASSERT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    defaults.setString(SettingsTabs::key, SettingsTabs::rawValue(SettingsTab::petting));
    TessivApp app({}, defaults, folders);
    AppDelegate& delegate = app.delegate();
    PetModel& model = delegate.model();

    PettingRoom* room = nullptr;
    HandCaptureController* capture = nullptr;
    std::set<HandCaptureModel::Stage::Kind> seen;
    std::set<int> counted;
    bool handChanged = false;
    QObject::connect(&model, &PetModel::handChanged, [&] { handChanged = true; });
    // What the window shows at each stage, as the person sees it.
    auto look = [&](const char* name) { keepRender(capture->window()->grab().toImage(), QStringLiteral("capture-x11-") + QLatin1String(name)); };
    std::vector<Desk::Script::Step> steps{
        [&] {
            delegate.settings().showFromMenu();
            return true;
        },
        [&] {   // the Petting tab, at rest
            RoomWindow* window = delegate.settings().window();
            if (!onScreen(window))
                return false;
            auto* view = window->findChild<SettingsView*>();
            if (!view || view->isFading())
                return false;
            room = qobject_cast<PettingRoom*>(view->room());
            return room && room->cameraTile() && XPointer::click(*room->cameraTile());
        },
        [&] {   // the capture window comes up and its camera runs
            capture = app.capture().current();
            if (!capture || !onScreen(capture->window()))
                return false;
            seen.insert(capture->model().stage().kind);
            return capture->model().stage().kind == HandCaptureModel::Stage::Kind::live;
        },
        [&] {   // the self-timer counts the still hand down
            if (const auto count = capture->model().countdown()) {
                if (counted.insert(*count).second)
                    look(*count == 3 ? "countdown" : "counting");
            }
            seen.insert(capture->model().stage().kind);
            return capture->model().stage().kind != HandCaptureModel::Stage::Kind::live;
        },
        [&] {   // the shutter fired; the photo is painted
            const auto kind = capture->model().stage().kind;
            if (seen.insert(kind).second && kind == HandCaptureModel::Stage::Kind::processing)
                look("processing");
            if (kind == HandCaptureModel::Stage::Kind::failed) {
                ADD_FAILURE() << capture->model().stage().message.toStdString();
                std::raise(SIGTERM);
                return true;
            }
            return kind == HandCaptureModel::Stage::Kind::review;
        },
        [&] {   // the review, then "Use this hand"
            auto* review = capture->window()->findChild<ReviewStage*>();
            if (!review || !review->isVisible())
                return false;
            look("review");
            return XPointer::click(review->useButton());
        },
        [&] {   // stored, and the pet wears it
            if (!handChanged || model.hands().hands().empty() || !model.hand() || model.hand()->kind != HandLook::Kind::painted)
                return false;
            std::raise(SIGTERM);
            return true;
        },
    };
    const std::size_t total = steps.size() + 4;
    Desk::Script script(SignInSteps::inserted(std::move(steps), 0, SignInSteps::throughTheWindow(delegate, service, email, QStringLiteral("palm_cat"))));
    QTimer::singleShot(90000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
    const int status = app.run(instance);
    qunsetenv("TESSIV_CAMERA_VIDEO");

    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.done(), total);
    EXPECT_EQ(counted, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(seen.count(HandCaptureModel::Stage::Kind::processing));
    EXPECT_EQ(model.hands().hands().size(), 1U);
}
