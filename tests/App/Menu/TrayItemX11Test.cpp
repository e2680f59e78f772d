// The paw in a real tray host (trayer) on the test script's X server: both buttons open the panel.

#include "App/Menu/TrayItem.h"

#include "tests/WaitUntil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(TrayItemX11, ALeftOrRightClickOnThePawOpensThePanelAtIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
    if (!std::getenv("TESSIV_TEST_TRAY"))
        GTEST_SKIP() << "no tray host: the test script starts trayer";
    Theme theme;
    std::vector<QRect> opened;
    TrayItem tray(theme, [&](QRect icon) { opened.push_back(icon); });
    // The icon's geometry stays empty until the tray host has taken it in, and the click needs a
    // place to aim at.
    ASSERT_TRUE(waitUntil([&] { return !tray.icon().geometry().isEmpty(); }, 5000));
    const QRect icon = tray.icon().geometry();
    // Qt gives the icon's place in its own units while xdotool counts X pixels: at a scale of 2, a
    // centre at 100 is clicked at 200.
    const double scale = qGuiApp->primaryScreen()->devicePixelRatio();
    for (const char* button : {"3", "1"}) {
        SCOPED_TRACE(button);
        // Counted anew for each button, so the left click cannot pass on the entry the right one
        // left.
        const std::size_t before = opened.size();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(qRound(icon.center().x() * scale)),
                       QString::number(qRound(icon.center().y() * scale)), QStringLiteral("click"), QString::fromLatin1(button)});
        ASSERT_TRUE(xdotool.waitForFinished(5000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
        // xdotool's exit only means the click was sent; the callback runs once this process
        // handles the event.
        ASSERT_TRUE(waitUntil([&] { return opened.size() > before; }, 3000));
        EXPECT_EQ(opened.back(), icon);
    }
}
