#include "Platform/Session/Session.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The sockets this process holds open.
int openSockets()
{
    int sockets = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        sockets += fd.symLinkTarget().contains(QLatin1String("socket:")) ? 1 : 0;
    return sockets;
}

}   // namespace

TEST(SessionDisplay, DisplaySleepIsAskedOverOneConnectionKeptFromTheFirstQuery)
{
    const char* display = std::getenv("TESSIV_TEST_DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    setenv("DISPLAY", display, 1);
    Platform::Session session(QStringLiteral("/nonexistent"));
    const int before = openSockets();
    EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_EQ(openSockets(), before + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_EQ(openSockets(), before + 1);
}
