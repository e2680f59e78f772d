/*
 * Checks whether camera devices may be opened, how CameraAccess gets permission, and how it opens
 * the desktop's camera settings. FakeRoot stands in for the file system, with or without the sign
 * of a sandbox. Outside a sandbox access is granted without the portal; inside one, the portal's
 * answer decides. For that, PortalBus starts a private D-Bus daemon with a mock portal and points
 * the process's session bus at it, so it must come before the first use of that bus.
 */
#include "Platform/Camera/CameraAccess.h"
#include "Platform/Camera/VideoDevices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Platform::CameraAccess;
using Platform::VideoDeviceRights;

// A root folder with a dev folder holding the named entries, each with the given mode.
struct FakeRoot {
    QTemporaryDir dir;
    // The checks are EXPECT because ASSERT returns from the function, which a constructor doesn't
    // allow.
    explicit FakeRoot(std::initializer_list<std::pair<const char*, QFile::Permissions>> devices, bool sandbox = false)
    {
        QDir(dir.path()).mkpath(QStringLiteral("dev"));
        for (const auto& [name, permissions] : devices) {
            QFile file(dir.filePath(QStringLiteral("dev/") + QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            // Set after the file is closed, so that even an entry without any rights can be
            // created first.
            file.setPermissions(permissions);
        }
        if (sandbox) {
            // Flatpak puts this file at the root of its sandboxes. Its presence is enough here, so
            // it stays empty.
            QFile info(dir.filePath(QStringLiteral(".flatpak-info")));
            EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        }
    }
    [[nodiscard]] std::filesystem::path devices() const { return dir.filePath(QStringLiteral("dev")).toStdString(); }
};

constexpr auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions none{};

// The rights as an unprivileged user sees them: root opens every file whatever its mode. The
// check touches no Qt object, so it runs in a forked child.
VideoDeviceRights rightsAsNobody(const std::filesystem::path& devices)
{
    // The child hands its result back as its exit status, which carries just 8 bits. The enum's
    // values must fit in them and differ from 100, the mark for a failed change of user.
    const pid_t child = fork();
    if (child == 0) {
        const gid_t nogroup = 65534;
        // The order matters: groups first, user last, because once the process has given up root
        // it may no longer change its groups. When the tests don't run as root, nothing needs
        // dropping.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0
                              || setresuid(65534, 65534, 65534) != 0))
            _exit(100);
        // _exit ends the child at once, without running the exit handlers or flushing the buffers
        // it copied from the test program.
        _exit(int(Platform::videoDeviceRights(devices)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 100) << "could not drop to an unprivileged user";
    return VideoDeviceRights(WEXITSTATUS(status));
}

TEST(VideoDevices, JudgeTheRightsOfTheDeviceFolder)
{
    const FakeRoot noDevices({{"null", readWrite}});
    // video0 is closed to everyone and video1 is open to others, so one usable device is enough
    // for `opens`.
    const FakeRoot open({{"video0", none}, {"video1", readWrite | QFile::ReadOther | QFile::WriteOther}});
    const FakeRoot closed({{"video0", none}, {"video2", none}});
    // A dev folder without video entries and a missing folder give the same answer. Neither
    // depends on the user, so no child is needed.
    EXPECT_EQ(Platform::videoDeviceRights(noDevices.devices()), VideoDeviceRights::none);
    EXPECT_EQ(Platform::videoDeviceRights("/nonexistent/dev"), VideoDeviceRights::none);
    // The parent folder is the test's own: an unprivileged user must be let through it.
    for (const FakeRoot* root : {&open, &closed})
        QFile::setPermissions(root->dir.path(), QFile::Permissions(0x7777));
    // The dev folder needs the same, as opening a file takes search permission on each folder
    // above it.
    for (const FakeRoot* root : {&open, &closed})
        QFile::setPermissions(root->dir.filePath(QStringLiteral("dev")), QFile::Permissions(0x7777));
    EXPECT_EQ(rightsAsNobody(open.devices()), VideoDeviceRights::opens);
    EXPECT_EQ(rightsAsNobody(closed.devices()), VideoDeviceRights::refused);
}

TEST(CameraAccess, OutsideASandboxIsAuthorisedWithoutAsking)
{
    const FakeRoot root({{"video0", readWrite}});
    // The portal name given here is one that the mock doesn't own, so being authorised can't come
    // from a portal.
    CameraAccess access(root.dir.path(), QStringLiteral("org.tessiv.NoPortal"));
    EXPECT_EQ(access.status(), CameraAccess::Status::authorised);
    std::optional<bool> answer;
    int answers = 0;
    // The callback writes to locals of the test, which therefore waits for the answer before it
    // ends.
    access.request([&](bool granted) {
        answer = granted;
        ++answers;
    });
    EXPECT_FALSE(answer) << "the answer comes on a later turn";
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 2000);
    // Gives a mistaken second answer time to arrive before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(*answer);
}

// A bus of this program's own with the camera portal mock on it; the process's session bus is
// pointed at it before anything connects to one.
class PortalBus {
public:
    PortalBus()
    {
        // --nofork keeps the daemon as this object's direct child, so that the destructor can stop
        // it. --print-address=1 writes the bus address to standard output, where it is read below.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(2000) || !m_bus.waitForReadyRead(3000))
            return;
        const QByteArray address = m_bus.readLine().trimmed();
        // Qt connects to the session bus once and keeps that connection, so the address must be in
        // place before sessionBus() is first called.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        m_mock.setProcessEnvironment(env);
        m_mock.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                                                          QStringLiteral(TESSIV_MOCKS "/camera-portal.py")});
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Waits up to about five seconds (50 times 100 ms) for the mock to own the portal's name,
        // since a started process isn't yet a service that answers.
        for (int i = 0; i < 50 && bus.isConnected(); ++i) {
            if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"))) {
                m_ready = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~PortalBus()
    {
        // The mock goes first, while the bus it is connected to still runs.
        for (QProcess* p : {&m_mock, &m_bus}) {
            p->terminate();
            p->waitForFinished(2000);
        }
    }
    [[nodiscard]] bool ready() const { return m_ready; }
    // Sets the response code the mock will give, and reports whether the mock confirmed it. An
    // error or no reply within two seconds gives false.
    bool respond(int code)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/tessiv/CameraPortalMock"),
                                                           QStringLiteral("org.tessiv.CameraPortalMock"), QStringLiteral("SetResponse"));
        call << code;
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }

private:
    QProcess m_bus;
    QProcess m_mock;
    // Stays false when the daemon or the mock doesn't come up, and the tests then skip instead of
    // failing.
    bool m_ready = false;
};

struct PortalCase {
    const char* name;
    int response;   // below 0: the portal's name is owned by nobody
    bool granted;
};
class SandboxedAccess : public testing::TestWithParam<PortalCase> {
public:
    // One bus serves all the cases, because the process keeps its session bus connection and
    // couldn't move to a second bus.
    static void SetUpTestSuite()
    {
        if (!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            portal = new PortalBus;
    }
    static void TearDownTestSuite()
    {
        delete portal;
        portal = nullptr;
    }
    static inline PortalBus* portal = nullptr;
};
TEST_P(SandboxedAccess, AsksThePortalOnceAndKeepsItsAnswer)
{
    const PortalCase& c = GetParam();
    if (!portal || !portal->ready())
        GTEST_SKIP() << "no private bus with the camera portal mock (dbus-daemon or python3-dbusmock missing)";
    // For NoPortal, max(-1, 0) sets the mock to grant. The refusal expected there can then come
    // only from the name that nobody owns.
    ASSERT_TRUE(portal->respond(std::max(c.response, 0)));
    const FakeRoot root({{"video0", readWrite}}, true);
    CameraAccess access(root.dir.path(),
                        c.response >= 0 ? QStringLiteral("org.freedesktop.portal.Desktop") : QStringLiteral("org.tessiv.NoPortal"));
    // In a sandbox nothing is known until the portal has been asked, even though the device file
    // itself can be opened.
    EXPECT_EQ(access.status(), CameraAccess::Status::notDetermined);
    std::optional<bool> answer;
    int answers = 0;
    access.request([&](bool granted) {
        answer = granted;
        ++answers;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QTest::qWait(50);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(*answer, c.granted);
    // The answer is kept as the status. A portal that can't be reached counts as denied, not as
    // still undetermined.
    EXPECT_EQ(access.status(), c.granted ? CameraAccess::Status::authorised : CameraAccess::Status::denied);
}
INSTANTIATE_TEST_SUITE_P(Cases, SandboxedAccess, testing::Values(
    PortalCase{"Granted", 0, true}, PortalCase{"Refused", 1, false}, PortalCase{"NoPortal", -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraAccess, OpensGnomeCameraSettingsOnlyOnGnome)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin")), apps = dir.filePath(QStringLiteral("share/applications"));
    QDir().mkpath(bin);
    QDir().mkpath(apps);
    const QString log = dir.filePath(QStringLiteral("asked"));
    QFile tool(bin + QStringLiteral("/gnome-control-center"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile(apps + QStringLiteral("/gnome-camera-panel.desktop")).open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH"), desktop = qgetenv("XDG_CURRENT_DESKTOP"), data = qgetenv("XDG_DATA_DIRS");
    qputenv("PATH", bin.toUtf8() + ":" + path);
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")).toUtf8());

    CameraAccess access;
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    EXPECT_FALSE(access.openPrivacySettings());
    // The variable is a list separated by colons, so GNOME must be recognised as one entry among
    // others.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_TRUE(access.openPrivacySettings());
    // The tool runs as a process of its own, so its log may appear some time after the call has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 3000);
    QFile asked(log);
    QTRY_VERIFY_WITH_TIMEOUT(asked.open(QIODevice::ReadOnly) && asked.readAll().trimmed() == "camera", 3000);

    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    qputenv("XDG_DATA_DIRS", data);
}

}   // namespace
