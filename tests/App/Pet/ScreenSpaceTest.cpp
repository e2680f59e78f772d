#include "App/Pet/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

// Screen points have y upwards from the primary screen's bottom edge; Qt's y runs down from its top.
TEST(ScreenSpaceTest, FlipsYAboutThePrimaryScreensBottomEdge)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const double bottom = primary->geometry().y() + primary->geometry().height();

    EXPECT_EQ(ScreenSpace::fromQt(QPointF(10, 0)), QPointF(10, bottom));
    EXPECT_EQ(ScreenSpace::fromQt(QPointF(10, bottom)), QPointF(10, 0));
    const QRectF topStrip(40, 0, 100, 30);   // along the top edge in Qt's terms
    EXPECT_EQ(ScreenSpace::fromQt(topStrip), QRectF(40, bottom - 30, 100, 30));
    EXPECT_EQ(ScreenSpace::toQt(ScreenSpace::fromQt(topStrip)), topStrip);
    EXPECT_EQ(ScreenSpace::toQt(ScreenSpace::fromQt(QPointF(3, 7))), QPointF(3, 7));
    EXPECT_TRUE(ScreenSpace::fromQt(topStrip).contains(ScreenSpace::fromQt(QPointF(50, 10))));
}
