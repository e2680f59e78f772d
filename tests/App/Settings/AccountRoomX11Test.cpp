/*
 * Presses Copy and has the separate program xclip read the clipboard back, since a copy read
 * inside this process would not prove that others can get it. It needs an X display and xclip, and
 * skips without them.
 */
#include "App/Controls/SoftButton.h"
#include "tests/App/Settings/AccountRoomFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>

// Another X client reads what "Copy" put on the clipboard while the program keeps running.
TEST_F(AccountRoomFixture, CopyPutsTheReportOnTheXClipboardForOtherPrograms)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is missing: run scripts/install-deps";
    signIn();
    AccountRoom& shown = make();
    shown.show();
    QTest::mouseClick(shown.copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(copied.contains(QStringLiteral("mochi"))) << copied.toStdString();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // Under X11 the owning program hands over the clipboard's data on request. The event loop must
    // therefore keep turning here; a blocking wait would leave xclip unanswered.
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000)) << "xclip waits for the owner, which must answer";
    EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), copied);
}
