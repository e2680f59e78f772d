/*
 * Takes one SettingsWindow through its whole life and checks, after each turn of the event loop,
 * which window it holds. A request from the menu opens nothing by itself: the window comes from
 * the factory on the next turn, so each step asks, processes events and then looks. The steps
 * build on one another, from opening through minimizing and closing to deletion from outside.
 */
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"

#include <QApplication>
#include <QPointer>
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
    // One run for the first opening and one after the deletion; reopening after close() had hidden
    // the window added none.
    EXPECT_EQ(made, 2);
}

TEST(SettingsOpener, ClosingBeforeAnyWindowDoesNothing)
{
    SettingsWindow settings;
    settings.close();
    EXPECT_EQ(settings.window(), nullptr);
}
