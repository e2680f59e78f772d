#include "Platform/Session/Session.h"

#include "tests/Platform/Session/OpenSockets.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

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
