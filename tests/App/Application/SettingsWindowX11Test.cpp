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

// A click of the X server's pointer at a point in Qt's global units, as a person makes it.
bool clickAt(QPointF global, double scale)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(std::lround(global.x() * scale)),
                                              QString::number(std::lround(global.y() * scale)), QStringLiteral("click"),
                                              QStringLiteral("1")});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// Whether the room shown is the tab's own.
bool showsRoomOf(QWidget* room, SettingsTab tab)
{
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
    Desk::setFolders(home);
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    LocalCloud::use(service);
    const QString email = QStringLiteral("settings@example.com");

    QApplication::setQuitOnLastWindowClosed(false);   // as the program entry has it
    Platform::SingleInstance instance;
    ASSERT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    TessivApp app({}, defaults, folders);
    AppDelegate& delegate = app.delegate();

    QProcess second;
    int secondExit = -1;
    SettingsView* view = nullptr;
    QPointer<QWidget> before;
    std::vector<SettingsTab> shown;
    auto signInView = [&]() -> SignInView* { return delegate.signIn().view(); };
    std::vector<Desk::Script::Step> steps{
        [&] {
            RoomWindow* window = delegate.signIn().window();
            if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
                return false;
            QTest::keyClicks(signInView()->field(SignInView::Field::email), email);
            signInView()->button()->button()->click();
            return true;
        },
        [&] {   // signed in: the pet is out; the one-time guide is not what this test is about
            if (delegate.cloud().account().state() != Account::State::signedIn() || !delegate.window()->isShown())
                return false;
            delegate.guide().close();
            return true;
        },
    };
    for (Desk::Script::Step& step : Desk::secondLaunch(QStringLiteral(TESSIV_PROGRAM), second, secondExit))
        steps.push_back(std::move(step));
    steps.push_back([&] {   // which brings the settings window up
            RoomWindow* window = delegate.settings().window();
            if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
                return false;
            view = window->findChild<SettingsView*>();
            return view != nullptr;
    });
    // Each pill in turn, ending where the window opened.
    for (const SettingsTab tab : {SettingsTab::petting, SettingsTab::friends, SettingsTab::account, SettingsTab::pet}) {
        steps.push_back([&, tab] {
            if (view->isFading())
                return false;
            before = view->room();
            TabPill* pill = view->pills()->pill(tab);
            const QWindow* handle = view->window()->windowHandle();
            return clickAt(pill->mapToGlobal(QPointF(pill->rect().center())), handle->devicePixelRatio());
        });
        steps.push_back([&, tab] {
            if (view->tab() != tab || view->room() == before.data() || !showsRoomOf(view->room(), tab))
                return false;
            shown.push_back(tab);
            return true;
        });
    }
    steps.push_back([&] {   // at rest, as the person sees it
        if (view->isFading() || view->pills()->highlight()->geometry() != view->pills()->pillRect(view->tab()))
            return false;
        keepRender(view->window()->grab().toImage(), QStringLiteral("settings-window-x11"));
        std::raise(SIGTERM);
        return true;
    });
    const std::size_t total = steps.size() + 2;
    Desk::Script script(SignInSteps::inserted(std::move(steps), 1, SignInSteps::codeAndUsername(signInView, service, email, QStringLiteral("pill_cat"))));
    QTimer::singleShot(60000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
    const int status = app.run(instance);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.done(), total);
    EXPECT_EQ(secondExit, 0);
    EXPECT_EQ(shown, (std::vector<SettingsTab>{SettingsTab::petting, SettingsTab::friends, SettingsTab::account, SettingsTab::pet}));
    EXPECT_EQ(defaults.string(SettingsTabs::key), QStringLiteral("pet"));
}
