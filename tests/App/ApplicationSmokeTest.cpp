// The whole application on a real X server with a compositor and a tray host: it launches with
// the light sensor on a fake sysfs tree at room light, puts the built-in cat at the top centre of
// the screen and its paw in the tray, answers a second launch of the real program, and quits
// cleanly on SIGTERM with the pet's mood saved.

#include "App/NotchWindow.h"
#include "App/RoomWindow.h"
#include "App/SignInWindow.h"
#include "App/TessivApp.h"
#include "App/TrayItem.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/FakeSysfs.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Pixels of the cat's orange fur in a picture.
int fur(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            count += c.alpha() > 200 && c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 100;
        }
    return count;
}

// Steps run one after another on the event loop, each polled until it says it is done.
class Script : public QObject {
public:
    using Step = std::function<bool()>;
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            while (m_next < m_steps.size() && m_steps[m_next]())
                ++m_next;
        });
        m_poll.start(20);
    }
    [[nodiscard]] std::size_t done() const { return m_next; }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_poll;
};

void setFolder(const char* variable, const QTemporaryDir& root, const char* name)
{
    const QString path = root.filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv(variable, QFile::encodeName(path).constData(), 1);
}

}   // namespace

TEST(ApplicationSmoke, RunsOnTheDesktopAndQuitsCleanly)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    const bool trayHost = std::getenv("TESSIV_TEST_TRAY") != nullptr;

    QTemporaryDir home;
    for (const auto& [variable, name] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                         std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}})
        setFolder(variable, home, name);
    FakeSysfs sysfs;
    sysfs.write("bus/iio/devices/iio:device0/name", "als\n");
    sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", "300\n");
    sysfs.exportAsRoot();

    Platform::SingleInstance instance;
    ASSERT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    TessivApp app({}, defaults, folders);
    AppDelegate& delegate = app.delegate();

    QImage panel;
    bool trayShown = false;
    QProcess second;
    int secondExit = -1;
    Script script({
        [&] {   // the panel is on screen with the cat in it
            NotchWindow* window = delegate.window();
            if (!window || !window->panel()->isVisible() || !window->panel()->windowHandle()->isExposed())
                return false;
            panel = window->panel()->grab().toImage();
            return fur(panel) > 200;
        },
        [&] {   // the sensor found the fake device and learns the room
            return delegate.model().sensor().status().kind == LightSensor::Status::Kind::armed;
        },
        [&] {   // the paw sits in the tray: the tray host gave its icon a place
            trayShown = QSystemTrayIcon::isSystemTrayAvailable() && !app.tray().icon().geometry().isEmpty();
            return trayShown || !trayHost;
        },
        [&] {   // a second launch of the real program reopens this one and ends with 0
            second.start(QStringLiteral(TESSIV_PROGRAM), {});
            return true;
        },
        [&] {
            if (second.state() != QProcess::NotRunning)
                return false;
            secondExit = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
            return true;
        },
        [&] { return delegate.signIn().window() && delegate.signIn().window()->isVisible(); },
        [&] {
            std::raise(SIGTERM);
            return true;
        },
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
    const int status = app.run(instance);

    keepRender(panel, QStringLiteral("smoke-panel"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.done(), 7u);
    EXPECT_EQ(secondExit, 0);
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
