#include "Platform/Session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

int openSockets()
{
    int sockets = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        sockets += fd.symLinkTarget().contains(QLatin1String("socket:")) ? 1 : 0;
    return sockets;
}

}   // namespace

// A program on the X server asks over the connection Qt already holds.
TEST(SessionOwnDisplay, DisplaySleepIsAskedOverTheProgramsOwnConnection)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    Platform::Session session(QStringLiteral("/nonexistent"));
    const int before = openSockets();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_EQ(openSockets(), before);
}
