// The main of the tests of real windows: on the X server the test script names in
// TESSIV_TEST_DISPLAY (in TESSIV_TEST_BARE_DISPLAY, with a window manager and no compositor, when
// TESSIV_TEST_ON_BARE_DISPLAY is set), else on the offscreen platform, where those tests skip.

#include "tests/OwnRuntime.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const char* variable = std::getenv("TESSIV_TEST_ON_BARE_DISPLAY") ? "TESSIV_TEST_BARE_DISPLAY" : "TESSIV_TEST_DISPLAY";
    if (const char* display = std::getenv(variable); display && *display) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const OwnRuntime runtime;
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
