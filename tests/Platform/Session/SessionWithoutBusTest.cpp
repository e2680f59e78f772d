/*
 * Checks what a Session answers when both D-Bus addresses lead nowhere and DISPLAY is unset, and
 * how it reads the lid from a /proc tree instead. The environment is changed by a namespace-scope
 * initializer, so this happens before main runs. The lid tests build a temporary tree with
 * procWithLid and hand its path either to a Session or straight to lidFromProc.
 */
#include "Platform/Session/Session.h"

#include "Platform/ColorScheme/ColorScheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set before the test main's application can touch D-Bus: this program's buses and display lead
// nowhere, as on a machine without a desktop session.
const bool nothingAround = [] {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tessiv-system", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessiv-session", 1);
    unsetenv("DISPLAY");
    return true;
}();

// A /proc tree holding one lid state file with the given contents.
QString procWithLid(const QTemporaryDir& dir, const QByteArray& contents)
{
    // mkpath makes the missing parents too, since opening the file creates no folders. The QFile
    // closes on return, so the contents are on disk before the caller reads them.
    QDir().mkpath(dir.filePath(QStringLiteral("acpi/button/lid/LID0")));
    QFile state(dir.filePath(QStringLiteral("acpi/button/lid/LID0/state")));
    EXPECT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(contents);
    return dir.path();
}

}   // namespace

TEST(SessionWithoutBusTest, EveryQueryAnswersFalseQuietly)
{
    ASSERT_TRUE(nothingAround);
    Platform::Session session(QStringLiteral("/nonexistent"));
    EXPECT_FALSE(session.screenIsLocked());
    EXPECT_FALSE(session.screensaverIsActive());
    EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_FALSE(session.lidIsClosed());
    // Neither call gives a result to check: the test passes here when both return without a bus.
    session.startWatching();
    session.stopWatching();
    EXPECT_EQ(Platform::ColorScheme().preference(), std::nullopt);
}

TEST(SessionWithoutBusTest, TheLidFallsBackToTheAcpiStateFile)
{
    QTemporaryDir dir;
    Platform::Session session(procWithLid(dir, "state:      closed\n"));
    EXPECT_TRUE(session.lidIsClosed());
}

struct ProcCase {
    const char* name;
    const char* contents;
    // nullopt means the state could not be told, which is kept apart from false, an open lid.
    std::optional<bool> closed;
};
class SessionProcLid : public testing::TestWithParam<ProcCase> {};

TEST_P(SessionProcLid, ReadsTheStateLine)
{
    QTemporaryDir dir;
    EXPECT_EQ(Platform::Session::lidFromProc(procWithLid(dir, GetParam().contents)), GetParam().closed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionProcLid, testing::Values(
    ProcCase{"Closed", "state:      closed\n", true},
    ProcCase{"Open", "state:      open\n", false},
    ProcCase{"Garbled", "lid is shut\n", std::nullopt},
    ProcCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionWithoutBusTest, NoLidFolderTellsNothing)
{
    QTemporaryDir dir;
    EXPECT_EQ(Platform::Session::lidFromProc(dir.path()), std::nullopt);
}
