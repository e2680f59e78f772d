/*
 * Checks which colours a theme gives for a dark, a light and an absent appearance, how often it
 * signals a change, and which appearance the test application's own palette leads to.
 */
#include "App/Look/Theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Appearance = Theme::Appearance;

struct ResolveCase {
    const char* name;
    std::optional<Appearance> match;
    // Written without an alpha byte: a QColor made from a QRgb ignores alpha and is opaque, so
    // 0x221B19 compares as a solid colour.
    QRgb paper;
    QRgb ink;
};
class ThemeResolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(ThemeResolve, GivesTheDarkValueOnlyForTheDarkAppearance)
{
    const ResolveCase& c = GetParam();
    Theme theme;
    theme.setAppearance(c.match);
    EXPECT_EQ(theme.colour(Theme::paper), QColor(c.paper));
    EXPECT_EQ(theme.colour(Theme::ink), QColor(c.ink));
    EXPECT_EQ(theme.colour(Theme::paper).alpha(), 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThemeResolve,
                         testing::Values(ResolveCase{"Dark", Appearance::dark, 0x221B19, 0xF5E6DA},
                                         ResolveCase{"Light", Appearance::light, 0xFBF3EA, 0x3E2A22},
                                         ResolveCase{"NoMatch", std::nullopt, 0xFBF3EA, 0x3E2A22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeTest, AnnouncesEachChangeOfAppearanceOnce)
{
    Theme theme;
    theme.setAppearance(Appearance::light);
    // Attached after the first call, so going to light is not counted. Dark counts once, the
    // repeated dark not at all, and no match once more, which gives 2.
    QSignalSpy spy(&theme, &Theme::appearanceChanged);
    theme.setAppearance(Appearance::dark);
    theme.setAppearance(Appearance::dark);
    theme.setAppearance(std::nullopt);
    EXPECT_EQ(spy.count(), 2);
}

TEST(ThemeTest, TheOffscreenPaletteIsLight)
{
    // The test application runs with Qt's default palette, whose window colour is light.
    EXPECT_EQ(Theme::fromPalette(), Appearance::light);
    EXPECT_EQ(Theme().appearance(), Appearance::light);
}
