// The whole application on a real X server with a compositor and a tray host, against the local
// service: it launches signed out with the sign-in window, signs in with the code the service
// issued and claims a username; then the built-in cat sits at the top centre of the screen with
// its paw in the tray and the light sensor (a fake sysfs tree at room light) learning the room;
// stroking the cat with the pointer earns XP that the service counts; a second launch of the real
// program opens the settings, and SIGTERM quits cleanly with the pet's mood saved.

#include "App/Application/TessivApp.h"
#include "App/Cloud/Cloud.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/SoftButton.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Menu/TrayItem.h"
#include "App/Panel/NotchWindow.h"
#include "App/Pet/ScreenSpace.h"
#include "App/SignIn/SignInView.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/App/Application/Desk.h"
#include "tests/App/Application/LocalCloud.h"
#include "tests/App/Application/SignInSteps.h"
#include "tests/FakeSysfs.h"
#include "tests/MockBus.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Strokes the pointer back and forth across the middle of a rectangle as a hand does: each
// sweep of its own length, pace and height.
class Hand : public QObject {
public:
    explicit Hand(QRectF over) : m_over(over)
    {
        connect(&m_step, &QTimer::timeout, this, [this] { move(); });
        m_step.start(15);
        sweep();
    }

private:
    void sweep()
    {
        QRandomGenerator& random = *QRandomGenerator::global();
        m_direction = -m_direction;
        m_steps = 8 + static_cast<int>(random.bounded(12));
        m_length = m_over.width() * (0.25 + random.bounded(0.35));
        m_rise = random.bounded(6.0) - 3;
        m_done = 0;
    }
    void move()
    {
        if (m_done == m_steps)
            sweep();
        ++m_done;
        const double share = double(m_done) / m_steps;
        const QPointF centre = m_over.center();
        const double x = centre.x() + m_direction * m_length * (share - 0.5);
        const double y = centre.y() + m_rise * share;
        QCursor::setPos(QPointF(x, y).toPoint());
    }

    QRectF m_over;
    QTimer m_step;
    double m_direction = 1, m_length = 0, m_rise = 0;
    int m_steps = 0, m_done = 0;
};

// The session's mocks as a user at the desk has them: unlocked, no screensaver, the lid open,
// whatever the tests of the session left behind.
void atTheDesk()
{
    const QString logind = QStringLiteral("org.freedesktop.login1");
    const QString manager = QStringLiteral("/org/freedesktop/login1");
    const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
    if (MockBus::isMock(QDBusConnection::systemBus(), logind, manager)) {
        MockBus::call(QDBusConnection::systemBus(), logind, QStringLiteral("/org/freedesktop/login1/session/auto"),
                      QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), {false});
        MockBus::call(QDBusConnection::systemBus(), logind, manager, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                      {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("LidClosed"), QVariant::fromValue(QDBusVariant(false))});
    }
    if (MockBus::isMock(QDBusConnection::sessionBus(), saver, QStringLiteral("/org/freedesktop/ScreenSaver")))
        MockBus::call(QDBusConnection::sessionBus(), saver, QStringLiteral("/org/freedesktop/ScreenSaver"), saver, QStringLiteral("SetActive"), {false});
}

}   // namespace

TEST(ApplicationSmoke, RunsOnTheDesktopAndQuitsCleanly)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    const bool trayHost = std::getenv("TESSIV_TEST_TRAY") != nullptr;

    QTemporaryDir home;
    Desk::setFolders(home);
    FakeSysfs sysfs;
    sysfs.write("bus/iio/devices/iio:device0/name", "als\n");
    sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", "300\n");
    sysfs.exportAsRoot();

    // The local service stands in for the hosted one, as the run command starts it.
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    LocalCloud::use(service);
    const QString email = QStringLiteral("smoke@example.com");

    QApplication::setQuitOnLastWindowClosed(false);   // as the program entry has it
    atTheDesk();
    Platform::SingleInstance instance;
    ASSERT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    TessivApp app({}, defaults, folders);
    AppDelegate& delegate = app.delegate();

    QImage panel;
    QImage signInPicture;
    bool trayShown = false;
    QProcess second;
    int secondExit = -1;
    std::unique_ptr<Hand> hand;
    bool petted = false;
    auto view = [&]() -> SignInView* { return delegate.signIn().view(); };
    auto reports = [&] { return service.requests("/rest/v1/rpc/report_petting"); };
    // After the eighth step a second launch of the real program reopens this one and ends with 0.
    Desk::Script script(SignInSteps::inserted(SignInSteps::inserted({
        [&] {   // signed out: the sign-in window asks, the pet waits
            RoomWindow* window = delegate.signIn().window();
            if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
                return false;
            EXPECT_FALSE(delegate.window()->panel()->isVisible());
            signInPicture = window->grab().toImage();
            QTest::keyClicks(view()->field(SignInView::Field::email), email);
            view()->button()->button()->click();
            return true;
        },
        [&] {   // the panel is on screen with the cat in it, and the sign-in window has gone
            NotchWindow* window = delegate.window();
            if (!window || !window->panel()->isVisible() || !window->panel()->windowHandle()->isExposed())
                return false;
            panel = window->panel()->grab().toImage();
            return Desk::fur(panel) > 200 && !delegate.signIn().window()->isVisible();
        },
        [&] {   // the sensor found the fake device and learns the room
            return delegate.model().sensor().status().kind == LightSensor::Status::Kind::armed;
        },
        [&] {   // the paw sits in the tray: the tray host gave its icon a place
            trayShown = QSystemTrayIcon::isSystemTrayAvailable() && !app.tray().icon().geometry().isEmpty();
            return trayShown || !trayHost;
        },
        [&] {   // stroking the cat with the pointer
            delegate.guide().close();
            defaults.setBoolean(Preferences::pointerPettingKey, true);
            hand = std::make_unique<Hand>(ScreenSpace::toQt(delegate.model().petScreenRect()));
            return true;
        },
        [&] {
            petted = petted || delegate.model().activity() == Mood::Activity::petted;
            return petted && delegate.cloud().xp().liveXP() >= 2;
        },
        [&] {   // the hand leaves; the first report goes out at once
            hand.reset();
            QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomLeft() + QPoint(10, -10));
            return !reports().empty();
        },
        [&] { return !delegate.cloud().xp().inFlight() || delegate.cloud().xp().inFlight()->isDone(); },
        [&] { return delegate.settings().window() && delegate.settings().window()->isVisible(); },
        [&] {
            std::raise(SIGTERM);
            return true;
        },
    }, 8, Desk::secondLaunch(QStringLiteral(TESSIV_PROGRAM), second, secondExit)),
        1, SignInSteps::codeAndUsername(view, service, email, QStringLiteral("smoke_cat"))));
    QTimer::singleShot(60000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
    const int status = app.run(instance);

    keepRender(panel, QStringLiteral("smoke-panel"));
    keepRender(signInPicture, QStringLiteral("smoke-sign-in"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.done(), 14u) << "the sensor's status: " << static_cast<int>(delegate.model().sensor().status().kind)
                                  << ", away: " << delegate.model().presence().isAway();
    // The service counted the petting for the account's built-in cat.
    const std::vector<LoopbackService::Request> sent = reports();
    ASSERT_FALSE(sent.empty());
    EXPECT_GE(sent.front().json().value("seconds", 0), 1);
    std::int64_t served = 0;
    for (const auto& pet : service.data().value("pets", nlohmann::json::array()))
        if (pet.value("kind", "") == "default")
            served += pet.value("xp", std::int64_t{0});
    EXPECT_GE(served, 1);
    EXPECT_EQ(secondExit, 0);
    EXPECT_EQ(second.readAllStandardOutput(), "Tessiv is already running; its window was brought forward.\n");
    ASSERT_FALSE(panel.isNull());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect placed = delegate.window()->panel()->geometry();
    EXPECT_NEAR(placed.center().x(), screen.center().x(), 2);
    EXPECT_LE(placed.top(), screen.top() + 40);
    if (trayHost) {
        EXPECT_TRUE(trayShown);
    } else {
        std::printf("no tray host: the tray icon was not checked\n");
    }
    EXPECT_FALSE(delegate.model().isStarted());
    const Platform::Defaults saved;
    EXPECT_TRUE(saved.contains(Preferences::moodKey));
}
