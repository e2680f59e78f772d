/*
 * Tests the tray icon without a tray host: the paw is rendered at three sizes and its pixels read
 * back, its ink is compared before and after a theme change, and clicks are played by emitting the
 * icon's own signal. Each Theme is declared before its TrayItem, so it outlives it.
 */
#include "App/Menu/TrayItem.h"
#include "tests/Renders.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

TEST(TrayItemTest, ThePawFillsEachSizeInTheAppearancesInk)
{
    const QIcon icon = TrayItem::pawIcon(QColor(0x3E2A22));
    for (const int side : {16, 22, 48}) {
        const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        keepRender(image, QStringLiteral("tray-paw-%1").arg(side));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);   // transparent around the paw
        EXPECT_EQ(QColor(image.pixel(side / 2, side * 3 / 4)), QColor(0x3E2A22));   // the pad
        int inked = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        // More than a quarter of the square must be over half opaque: at 16 that is at least 65 of
        // 256 pixels.
        EXPECT_GT(inked, side * side / 4);
    }
}

TEST(TrayItemTest, FollowsTheAppearanceAndIsTitled)
{
    Theme theme;
    theme.setAppearance(Theme::Appearance::light);
    TrayItem tray(theme, [](QRect) {});
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Tessiv"));
    // Fetches the icon anew on each call, so the second reading sees what the theme change left.
    const auto ink = [&] {
        const QImage image = tray.icon().icon().pixmap(48, 48).toImage();
        return QColor(image.pixel(24, 36));
    };
    EXPECT_EQ(ink(), QColor(0x3E2A22));
    theme.setAppearance(Theme::Appearance::dark);
    EXPECT_EQ(ink(), QColor(0xF5E6DA));
}

TEST(TrayItemTest, ALeftOrRightClickOrADoubleClickOpensThePanelAtTheIcon)
{
    Theme theme;
    int opened = 0;
    TrayItem tray(theme, [&](QRect) { ++opened; });
    // What the tray hands on for each button; the middle one opens nothing.
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                              QSystemTrayIcon::MiddleClick})
        Q_EMIT tray.icon().activated(reason);
    EXPECT_EQ(opened, 3);
}
