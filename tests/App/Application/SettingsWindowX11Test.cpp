// The settings window of the whole application on a real X server, against the local service:
// signed in through the sign-in window, a second launch of the real program brings the settings
// window up, and each tab pill clicked with the X pointer (xdotool) shows that tab's room.

#include "App/Application/TessivApp.h"
#include "App/Cloud/Cloud.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Panel/NotchWindow.h"
#include "App/Settings/AccountRoom.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/PetRoom.h"
#include "App/Settings/PettingRoom.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/TabPill.h"
#include "App/Settings/TabPills.h"
#include "App/SignIn/SignInView.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "Kit/Cloud/Account.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/App/Application/Desk.h"
#include "tests/App/Application/LocalCloud.h"
#include "tests/App/Application/SignInSteps.h"
#include "tests/App/Application/XPointer.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// Whether the room shown is the tab's own.
bool showsRoomOf(QWidget* room, SettingsTab tab)
{
    // A null room fails every cast, so it counts as no match for any tab.
    switch (tab) {
    case SettingsTab::pet:
        return qobject_cast<PetRoom*>(room) != nullptr;
    case SettingsTab::petting:
        return qobject_cast<PettingRoom*>(room) != nullptr;
    case SettingsTab::account:
        return qobject_cast<AccountRoom*>(room) != nullptr;
    case SettingsTab::friends:
        return qobject_cast<FriendsRoom*>(room) != nullptr;
    }
    return false;
}

}   // namespace

TEST(SettingsWindowX11, ASecondLaunchOpensTheSettingsWhosePillsChangeTheRoom)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing: run scripts/install-deps";

    QTemporaryDir home;
    // The folders and the service's address go into this process's environment before the
    // application's objects exist. The second launch inherits them, so both processes work with
    // the same folders.
    Desk::setFolders(home);
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    LocalCloud::use(service);
    const QString email = QStringLiteral("settings@example.com");

    QApplication::setQuitOnLastWindowClosed(false);   // as the program entry has it
    Platform::SingleInstance instance;
    // This process has to hold the first role before the second launch starts; otherwise that
    // launch would have no running instance to reach.
    ASSERT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    TessivApp app({}, defaults, folders);
    AppDelegate& delegate = app.delegate();

    QProcess second;
    // Neither success nor the -2 of a crash, so a launch that was never awaited shows up in the
    // final check.
    int secondExit = -1;
    SettingsView* view = nullptr;
    // Turns null if the old room is deleted, so a new room that happens to get the same address
    // isn't mistaken for it.
    QPointer<QWidget> before;
    std::vector<SettingsTab> shown;
    // The steps hold references to the locals above and run only inside the application's event
    // loop, so those locals must outlive that run.
    std::vector<Desk::Script::Step> steps = SignInSteps::throughTheWindow(delegate, service, email, QStringLiteral("pill_cat"));
    for (Desk::Script::Step& step : Desk::secondLaunch(QStringLiteral(TESSIV_PROGRAM), second, secondExit))
        steps.push_back(std::move(step));
    steps.push_back([&] {   // which brings the settings window up
            RoomWindow* window = delegate.settings().window();
            if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
                return false;
            // Every later step uses this pointer without a null check, which is sound because the
            // script doesn't move on until it is found.
            view = window->findChild<SettingsView*>();
            return view != nullptr;
    });
    // Each pill in turn, ending where the window opened.
    for (const SettingsTab tab : {SettingsTab::petting, SettingsTab::friends, SettingsTab::account, SettingsTab::pet}) {
        // The tab is captured by value, since the loop variable is gone by the time the step runs.
        steps.push_back([&, tab] {
            // Clicking waits until the previous change of room has faded out. The old room is
            // noted just before the click, and noted again if the click has to be retried.
            if (view->isFading())
                return false;
            before = view->room();
            return XPointer::click(*view->pills()->pill(tab));
        });
        // Polled until the tab has changed, the room is a different object and its class fits the
        // tab. Checking the tab alone would pass while the old room was still showing.
        steps.push_back([&, tab] {
            if (view->tab() != tab || view->room() == before.data() || !showsRoomOf(view->room(), tab))
                return false;
            shown.push_back(tab);
            return true;
        });
    }
    steps.push_back([&] {   // at rest, as the person sees it
        // The highlight must have reached the chosen pill as well, or the picture would catch it
        // on its way.
        if (view->isFading() || view->pills()->highlight()->geometry() != view->pills()->pillRect(view->tab()))
            return false;
        keepRender(view->window()->grab().toImage(), QStringLiteral("settings-window-x11"));
        // Ends the event loop through the program's own signal handling, after the picture is
        // taken because the window is needed for that.
        std::raise(SIGTERM);
        return true;
    });
    // Counted before the move empties the vector: 4 steps to sign in, 2 for the second launch, 1
    // for the window, 8 for the four pills and 1 at rest make 16.
    const std::size_t total = steps.size();
    Desk::Script script(std::move(steps));
    QTimer::singleShot(60000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
    const int status = app.run(instance);

    EXPECT_EQ(status, 0);
    // Tells a finished script from an application that quit early with status 0.
    EXPECT_EQ(script.done(), total);
    EXPECT_EQ(secondExit, 0);
    EXPECT_EQ(shown, (std::vector<SettingsTab>{SettingsTab::petting, SettingsTab::friends, SettingsTab::account, SettingsTab::pet}));
    // The last pill clicked is the tab left in the preferences.
    EXPECT_EQ(defaults.string(SettingsTabs::key), QStringLiteral("pet"));
}
