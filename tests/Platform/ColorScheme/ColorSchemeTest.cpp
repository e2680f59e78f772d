/*
 * Sets colour schemes on a mock of the desktop portal and checks that they reach the scheme object
 * and a theme that follows it. The first value is set before the object exists, to test the
 * initial read; later ones must arrive as signals. Without the mock on the session bus the test
 * skips itself.
 */
#include "Platform/ColorScheme/ColorScheme.h"

#include "App/Look/Theme.h"
#include "tests/MockBus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// The values as the test expects them to be read: 1 is dark, 2 is light and 0 is no preference.
bool setScheme(uint scheme)
{
    return MockBus::call(QDBusConnection::sessionBus(), portal, path, QStringLiteral("org.freedesktop.portal.Settings"),
                         QStringLiteral("SetColorScheme"), {scheme});
}

}   // namespace

TEST(ColorSchemeTest, ReadsThePortalsSchemeAndFollowsItsChanges)
{
    if (!MockBus::isMock(QDBusConnection::sessionBus(), portal, path))
        GTEST_SKIP() << MockBus::missing;
    using Preference = Platform::ColorScheme::Preference;
    ASSERT_TRUE(setScheme(1));
    Platform::ColorScheme scheme;
    EXPECT_EQ(scheme.preference(), Preference::dark);

    Theme theme;
    theme.follow(scheme);
    EXPECT_EQ(theme.appearance(), Theme::Appearance::dark);

    QSignalSpy changed(&scheme, &Platform::ColorScheme::preferenceChanged);
    ASSERT_TRUE(setScheme(2));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(scheme.preference(), Preference::light);
    EXPECT_EQ(theme.appearance(), Theme::Appearance::light);

    // No preference: the palette decides, and the offscreen palette is light.
    ASSERT_TRUE(setScheme(1));
    // Going through dark first matters: were the theme still light from before, the last check
    // would pass even if nothing changed.
    ASSERT_TRUE(changed.wait(2000));
    ASSERT_TRUE(setScheme(0));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(scheme.preference(), std::nullopt);
    EXPECT_EQ(theme.appearance(), Theme::Appearance::light);
}
