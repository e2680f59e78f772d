#include "App/Demo/DemoRenderer.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

TEST(SettingsOpener, OpensOnTheNextTurnAndRaisesTheOneWindowWhereItIs)
{
    SettingsWindow settings;
    settings.showFromMenu();   // no factory yet: nothing opens
    QApplication::processEvents();
    EXPECT_EQ(settings.window(), nullptr);

    int made = 0;
    settings.setFactory([&made] {
        ++made;
        return new RoomWindow(QStringLiteral("Settings"), QSize(300, 200), new QWidget);
    });
    settings.showFromMenu();
    EXPECT_EQ(settings.window(), nullptr);   // not at once
    QApplication::processEvents();
    RoomWindow* first = settings.window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());

    const QPoint moved = first->pos() + QPoint(30, 20);
    first->move(moved);
    first->showMinimized();
    settings.showFromMenu();
    QApplication::processEvents();
    EXPECT_EQ(settings.window(), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(first->pos(), moved);   // raised where the user left it, not centred again
    EXPECT_EQ(made, 1);

    settings.close();
    EXPECT_FALSE(first->isVisible());
    settings.showFromMenu();
    QApplication::processEvents();
    EXPECT_EQ(settings.window(), first);
    EXPECT_TRUE(first->isVisible());

    // A window something deleted is made again.
    delete first;
    settings.showFromMenu();
    QApplication::processEvents();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_EQ(made, 2);
}

TEST(SettingsOpener, ClosingBeforeAnyWindowDoesNothing)
{
    SettingsWindow settings;
    settings.close();
    EXPECT_EQ(settings.window(), nullptr);
}

TEST(DemoRendererEntry, CreatesItsFolderOrFailsWithOne)
{
    QTemporaryDir dir;
    EXPECT_EQ(DemoRenderer::run(dir.filePath(QStringLiteral("out/deeper"))), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("out/deeper"))).isDir());
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(DemoRenderer::run(dir.filePath(QStringLiteral("file/out"))), 1);
}
