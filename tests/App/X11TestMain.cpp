// The main of the tests of real windows: on the X server the test script names in
// TESSIV_TEST_DISPLAY, else on the offscreen platform, where those tests skip.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* display = std::getenv("TESSIV_TEST_DISPLAY"); display && *display) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
