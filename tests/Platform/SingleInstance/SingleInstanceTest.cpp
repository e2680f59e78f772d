#include "Platform/SingleInstance/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Platform::SingleInstance;

namespace {

int secondLaunch(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSIV_SECOND_LAUNCH), arguments);
    if (!process.waitForFinished(10000))
        return -1;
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
    for (const QByteArray& garbage : {QByteArray("quit\n"), QByteArray("REOPEN\n"), QByteArray("reopen now\n"), QByteArray("reopen"),
                                      QByteArray(" reopen\n"), QByteArray("reopen\nreopen\n").prepend('x'), QByteArray(1 << 20, 'r'),
                                      QByteArray("reopen\0\n", 8), QByteArray()})
        ASSERT_TRUE(send(runtime.path(), garbage));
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
    EXPECT_EQ(secondLaunch({QStringLiteral("--as-nobody"), runtime.path()}), 0);
    EXPECT_FALSE(reopened.wait(200));
}

TEST_F(SingleInstanceTest, TheInstanceEndsWithItsProcessAndAStaleSocketIsReplaced)
{
    EXPECT_EQ(secondLaunch({runtime.path()}), 2);   // nothing running: that launch was the first
    // A crashed run left its socket file; its lock went with its process.
    QFile stale(runtime.path() + QStringLiteral("/tessiv.socket"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(secondLaunch({runtime.path()}), 0);
}

TEST(SingleInstanceWithoutFolder, EveryLaunchIsTheFirst)
{
    SingleInstance a{QString()};
    SingleInstance b{QStringLiteral("/nonexistent/tessiv-runtime")};
    EXPECT_EQ(a.claim(), SingleInstance::Role::first);
    EXPECT_EQ(b.claim(), SingleInstance::Role::first);
    EXPECT_FALSE(a.isListening());
}
