// The main of test programs that meet the Secret Service stand-in: it starts the program again
// through tests/mocks/with-secrets-stand-in, which puts the stand-in on a session bus of its own
// before anything in the process has reached a bus. Then as the usual mains: the X server of the
// test script for TESSIV_X11 programs (offscreen without one), else the offscreen platform.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (!std::getenv("TESSIV_SECRETS_STAND_IN")) {
        std::vector<char*> args{const_cast<char*>(TESSIV_STAND_IN_SCRIPT)};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execv(TESSIV_STAND_IN_SCRIPT, args.data());
        std::perror("execv " TESSIV_STAND_IN_SCRIPT);
        return 1;
    }
#ifdef TESSIV_X11
    if (const char* display = std::getenv("TESSIV_TEST_DISPLAY"); display && *display) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
#else
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
