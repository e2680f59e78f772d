/*
 * Checks which connector names count as a built-in screen, when the panel window asks for the xcb
 * platform, and that its X11 functions decline without an X server. The first two checks pass in
 * plain values; the last runs on Qt's offscreen platform.
 */
#include "Platform/PanelWindow/PanelWindow.h"
#include "Platform/Screens/Screens.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace {

struct ConnectorCase {
    const char* name;
    bool builtIn;
};
class BuiltInConnector : public testing::TestWithParam<ConnectorCase> {};

TEST_P(BuiltInConnector, IsAnEmbeddedPanelsConnector)
{
    EXPECT_EQ(Platform::Screens::isBuiltInConnector(QString::fromLatin1(GetParam().name)), GetParam().builtIn);
}

// Case does not matter, as "edp-2" shows, yet "DP-1" must not pass for "eDP-1". The tests are
// numbered because GoogleTest allows neither hyphens nor an empty string in a test's name.
INSTANTIATE_TEST_SUITE_P(Cases, BuiltInConnector, testing::Values(
    ConnectorCase{"eDP-1", true}, ConnectorCase{"LVDS1", true}, ConnectorCase{"DSI-1", true}, ConnectorCase{"edp-2", true},
    ConnectorCase{"HDMI-1", false}, ConnectorCase{"DP-1", false}, ConnectorCase{"screen", false}, ConnectorCase{"", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(PanelWindowPlatform, AsksForXcbOnlyInAWaylandSessionWithAnXServer)
{
    using Platform::PanelWindow::platformFor;
    EXPECT_EQ(platformFor(std::nullopt, true, true), QStringLiteral("xcb"));
    // An empty choice counts as no choice.
    EXPECT_EQ(platformFor(QString(), true, true), QStringLiteral("xcb"));
    EXPECT_EQ(platformFor(QStringLiteral("wayland"), true, true), std::nullopt);   // the user's choice stands
    EXPECT_EQ(platformFor(std::nullopt, true, false), std::nullopt);               // no XWayland
    EXPECT_EQ(platformFor(std::nullopt, false, true), std::nullopt);               // an X session already
}

TEST(PanelWindowPlatform, DoesNothingOffAnXServer)
{
    QWindow window;
    EXPECT_FALSE(Platform::PanelWindow::isX11());
    EXPECT_FALSE(Platform::PanelWindow::keepOnAllWorkspaces(window));
    EXPECT_FALSE(Platform::PanelWindow::setInputRegion(window, QRect(0, 0, 10, 10)));
    // The offscreen platform's one screen, named as that platform names it.
    ASSERT_EQ(Platform::Screens::displays().size(), 1u);
    // The size is asserted beforehand because front() on an empty list is undefined.
    EXPECT_FALSE(Platform::Screens::displays().front().isBuiltIn);
    EXPECT_EQ(Platform::Screens::primaryIndex(), 0u);
}

}   // namespace
