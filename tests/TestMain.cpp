// The main of every test program: a QGuiApplication (a QApplication for tests of widgets) on the
// offscreen platform, so that tests of pictures, fonts and queued calls run without a display.

#include "tests/OwnRuntime.h"

#ifdef TESSIV_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const OwnRuntime runtime;
    testing::InitGoogleTest(&argc, argv);
#ifdef TESSIV_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
