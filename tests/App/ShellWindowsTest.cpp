/*
 * Checks that the settings window is built when first shown, reused where it stands and let go on
 * closing, that closing a sign-in window never shown is harmless, and that the demo renderer
 * reports an unusable folder through its result.
 */
#include "App/DemoRenderer.h"
#include "App/RoomWindow.h"
#include "App/RoundedFont.h"
#include "App/SettingsWindow.h"
#include "App/SignInWindow.h"
#include "App/Theme.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ShellWindows, AreBuiltOnceAndBroughtForwardAgain)
{
    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    SettingsWindow settings(theme, font);
    settings.showFromMenu();
    RoomWindow* first = settings.window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), SettingsWindow::size);
    const QPoint moved = first->pos() + QPoint(30, 20);
    first->move(moved);
    settings.showFromMenu();   // raised where the user left it, not centred again
    EXPECT_EQ(settings.window(), first);
    EXPECT_EQ(first->pos(), moved);
    // close() forgets the window at once, but the object must outlive the call, since it is still
    // asked for its visibility below.
    const QPointer<RoomWindow> closing(first);
    settings.close();
    EXPECT_FALSE(closing->isVisible());
    EXPECT_EQ(settings.window(), nullptr);

    SignInWindow signIn(theme, font);
    EXPECT_EQ(signIn.window(), nullptr);
    signIn.close();   // nothing to close yet
}

TEST(DemoRendererEntry, CreatesItsFolderOrFailsWithOne)
{
    QTemporaryDir dir;
    // Neither level exists yet, so the parent has to be created too.
    EXPECT_EQ(DemoRenderer::run(dir.filePath(QStringLiteral("out/deeper"))), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("out/deeper"))).isDir());
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file stands where the parent folder should be.
    EXPECT_EQ(DemoRenderer::run(dir.filePath(QStringLiteral("file/out"))), 1);
}
