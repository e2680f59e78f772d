/*
 * Counts the process's open sockets around each step to show that the first query opens one X
 * connection and that later queries add no more.
 */
#include "Platform/Session/Session.h"

#include "tests/Platform/Session/OpenSockets.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SessionDisplay, DisplaySleepIsAskedOverOneConnectionKeptFromTheFirstQuery)
{
    const char* display = std::getenv("TESSIV_TEST_DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    // Set before the first query, which is when the connection is opened.
    setenv("DISPLAY", display, 1);
    Platform::Session session(QStringLiteral("/nonexistent"));
    const int before = openSockets();
    EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_EQ(openSockets(), before + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(session.displayIsAsleep());
    EXPECT_EQ(openSockets(), before + 1);
}
