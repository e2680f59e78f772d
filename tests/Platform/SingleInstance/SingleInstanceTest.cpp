/*
 * Exercises the claim on a runtime folder: the first claimant listens on a socket there, and a
 * later launch hands it a reopen instead of running. Those later launches are a separate program
 * started through QProcess, whose exit code tells which role it got, while send writes raw bytes
 * to the socket as a stray peer would. The fixture gives a test a fresh folder and an instance
 * that has not claimed yet, so the folder can be prepared before claim is called.
 */
#include "Platform/SingleInstance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using Platform::SingleInstance;

namespace {

// Runs the helper program to its end and returns its exit code, or -1 when it did not start or
// finish within ten seconds. waitForFinished blocks without running this thread's event loop.
int secondLaunch(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSIV_SECOND_LAUNCH), arguments);
    if (!process.waitForFinished(10000))
        return -1;
    // The exit code means something only after a normal exit; -2 keeps a crash apart from the
    // helper's own codes.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Writes bytes as one peer and closes; tells whether the peer got in at all.
bool send(const QString& directory, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(directory + QStringLiteral("/tessiv.socket"));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

class SingleInstanceTest : public testing::Test {
protected:
    QTemporaryDir runtime;
    // Declared after the folder, so it is built once the folder exists and destroyed before the
    // folder is removed.
    SingleInstance first{runtime.path()};
};

}   // namespace

TEST_F(SingleInstanceTest, ASecondProcessMakesTheFirstReopenAndExitsZero)
{
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    ASSERT_TRUE(first.isListening());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    QProcess second;
    second.start(QStringLiteral(TESSIV_SECOND_LAUNCH), {runtime.path()});
    // The wait runs the event loop, which the first instance needs to take the connection, as it
    // lives in this process.
    ASSERT_TRUE(reopened.wait(5000));
    // A quick second process may already have ended while the signal was awaited.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(reopened.count(), 1);

    // Only the owner may open the socket.
    EXPECT_EQ(QFileInfo(runtime.path() + QStringLiteral("/tessiv.socket")).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup), 0);
}

TEST_F(SingleInstanceTest, GarbageFromAPeerIsIgnoredAndTheChannelStaysOpen)
{
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    // The garbage is close to the real verb on purpose: other case, trailing or leading extras, no
    // newline, and a valid second line after a bad first one. The explicit length 8 keeps the NUL
    // and the newline behind it, where the plain constructor would stop at the NUL. That send
    // succeeds each time shows the socket still takes connections.
    for (const QByteArray& garbage : {QByteArray("quit\n"), QByteArray("REOPEN\n"), QByteArray("reopen now\n"), QByteArray("reopen"),
                                      QByteArray(" reopen\n"), QByteArray("reopen\nreopen\n").prepend('x'), QByteArray(1 << 20, 'r'),
                                      QByteArray("reopen\0\n", 8), QByteArray()})
        ASSERT_TRUE(send(runtime.path(), garbage));
    // Gives the instance 300 ms of event loop to read what was sent; false means no reopen came
    // out of it.
    EXPECT_FALSE(reopened.wait(300));
    ASSERT_TRUE(send(runtime.path(), SingleInstance::verb));
    ASSERT_TRUE(reopened.wait(2000));
    EXPECT_EQ(reopened.count(), 1);
}

TEST_F(SingleInstanceTest, AnotherUserCannotOpenTheChannel)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    // The folder lets anyone through, so the socket's own mode is what refuses the stranger.
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    // With --as-nobody, 0 means the connection was refused; in a plain launch 0 means the reopen
    // was handed over.
    EXPECT_EQ(secondLaunch({QStringLiteral("--as-nobody"), runtime.path()}), 0);
    EXPECT_FALSE(reopened.wait(200));
}

TEST_F(SingleInstanceTest, TheInstanceEndsWithItsProcessAndAStaleSocketIsReplaced)
{
    EXPECT_EQ(secondLaunch({runtime.path()}), 2);   // nothing running: that launch was the first
    // A crashed run left its socket file; its lock went with its process.
    QFile stale(runtime.path() + QStringLiteral("/tessiv.socket"));
    // Opening for writing creates an empty regular file at the socket's path.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(secondLaunch({runtime.path()}), 0);
}

// What a crash, a stray tool or another program may leave at the lock's and the socket's paths.
struct LeftCase {
    const char* name;
    const char* path;                                   // "tessiv.lock" or "tessiv.socket"
    // Puts something at the path `at`; `elsewhere` is a file outside the runtime folder that a
    // link can point to.
    std::function<void(const QString& at, const QString& elsewhere)> leave;
};

class SingleInstanceLeft : public testing::TestWithParam<LeftCase> {};

TEST_P(SingleInstanceLeft, IsReplacedAndOnlyOneInstanceRuns)
{
    const LeftCase& c = GetParam();
    QTemporaryDir runtime, elsewhere;
    // This file lies outside the runtime folder. If claim wrote through a link or removed its
    // target, the contents checked at the end would be gone.
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep");
    precious.close();
    // An ASSERT inside the lambda returns from the lambda alone, so a failed setup is recorded but
    // the test goes on.
    c.leave(QDir(runtime.path()).filePath(QString::fromLatin1(c.path)), target);

    SingleInstance first{runtime.path()};
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(secondLaunch({runtime.path()}), 0);   // it found the first one, so it did not run
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep");
}

// The dangling link is a case of its own: a check that follows links finds nothing there, although
// the name is taken.
INSTANTIATE_TEST_SUITE_P(Cases, SingleInstanceLeft, testing::Values(
    LeftCase{"FolderAtTheLock", "tessiv.lock", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); }},
    LeftCase{"LinkAtTheLock", "tessiv.lock", [](const QString& at, const QString& to) { ASSERT_TRUE(QFile::link(to, at)); }},
    LeftCase{"DanglingLinkAtTheLock", "tessiv.lock",
             [](const QString& at, const QString& to) { ASSERT_TRUE(QFile::link(to + QStringLiteral(".gone"), at)); }},
    LeftCase{"FolderAtTheSocket", "tessiv.socket", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); }},
    LeftCase{"LinkAtTheSocket", "tessiv.socket", [](const QString& at, const QString& to) { ASSERT_TRUE(QFile::link(to, at)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleInstanceTest, ALockPathItMayNotReplaceKeepsItFromRunning)
{
    // A folder with contents is never emptied to make room.
    const QString lock = runtime.filePath(QStringLiteral("tessiv.lock"));
    ASSERT_TRUE(QDir().mkpath(lock + QStringLiteral("/inside")));
    EXPECT_EQ(first.claim(), SingleInstance::Role::unreachable);
    EXPECT_FALSE(first.isListening());
    EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral("/inside")));
    // Clears the path so that a plain file can take the same name below.
    ASSERT_TRUE(QDir(lock).removeRecursively());

    if (geteuid() != 0)
        return;
    // Another user's file is not ours to lock, nor to remove.
    QFile foreign(lock);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // Giving a file to another user needs root, hence the early return above. Root can open this
    // file whoever owns it, so permissions alone would not bring about the refusal.
    ASSERT_EQ(chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
    SingleInstance again{runtime.path()};
    EXPECT_EQ(again.claim(), SingleInstance::Role::unreachable);
    EXPECT_TRUE(QFileInfo::exists(lock));
}

TEST(SingleInstanceWithoutFolder, EveryLaunchIsTheFirst)
{
    // An empty path and a missing folder leave no place for a lock or a socket; claim then answers
    // first, so the program still runs.
    SingleInstance a{QString()};
    SingleInstance b{QStringLiteral("/nonexistent/tessiv-runtime")};
    EXPECT_EQ(a.claim(), SingleInstance::Role::first);
    EXPECT_EQ(b.claim(), SingleInstance::Role::first);
    EXPECT_FALSE(a.isListening());
}
