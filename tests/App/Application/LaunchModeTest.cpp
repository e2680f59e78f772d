/*
 * Checks how the launch mode is read from environment variables and which Qt platform it then asks
 * for. A table of cases feeds one parameterised test, which builds an environment from each row
 * and compares the whole resulting mode. A separate test takes a demo mode and varies the
 * environment and the program's arguments around it.
 */
#include "App/Application/LaunchMode.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct LaunchCase {
    // Ends up in the test's name, so it must be unique and made of letters, digits or underscores.
    const char* name;
    // Without a value the variable stays unset, while "" sets it to an empty string; the table
    // tests both.
    std::optional<const char*> demo;
    std::optional<const char*> openSettings;
    LaunchMode mode;
};
class LaunchModeCases : public testing::TestWithParam<LaunchCase> {};

}   // namespace

TEST_P(LaunchModeCases, ComeFromTheEnvironment)
{
    const LaunchCase& c = GetParam();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
    if (c.demo)
        environment.insert(QStringLiteral("TESSIV_RENDER_DEMO"), QString::fromUtf8(*c.demo));
    if (c.openSettings)
        environment.insert(QStringLiteral("TESSIV_OPEN_SETTINGS"), QString::fromUtf8(*c.openSettings));
    EXPECT_EQ(LaunchMode::from(environment), c.mode);
}

// Only the exact text "1" opens the settings: "true", "01" and "1 " all give the default mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchModeCases,
    testing::Values(LaunchCase{"Plain", std::nullopt, std::nullopt, {}},
                    LaunchCase{"Demo", "/tmp/demo out", std::nullopt, {QStringLiteral("/tmp/demo out"), false}},
                    LaunchCase{"EmptyDemoStartsTheApplication", "", std::nullopt, {}},
                    LaunchCase{"OpenSettings", std::nullopt, "1", {std::nullopt, true}},
                    LaunchCase{"TrueIsNotOne", std::nullopt, "true", {}},
                    LaunchCase{"LeadingZeroIsNotOne", std::nullopt, "01", {}},
                    LaunchCase{"SpaceIsNotOne", std::nullopt, "1 ", {}},
                    LaunchCase{"EmptyIsNotOne", std::nullopt, "", {}},
                    LaunchCase{"DemoWithSettings", "demo", "1", {QStringLiteral("demo"), true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchModeTest, TheDemoRunsOffscreenUnlessAPlatformIsAskedFor)
{
    const LaunchMode demo{QStringLiteral("/tmp/demo"), false};
    QProcessEnvironment plain;
    QProcessEnvironment asked;
    asked.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcessEnvironment emptyAsk;
    // Set but empty, which must count the same as not set.
    emptyAsk.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    const QStringList program{QStringLiteral("tessiv")};

    EXPECT_EQ(demo.platform(plain, program), QStringLiteral("offscreen"));
    EXPECT_EQ(demo.platform(emptyAsk, program), QStringLiteral("offscreen"));
    EXPECT_EQ(demo.platform(asked, program), std::nullopt);
    // Qt takes the option as two arguments or joined by an equals sign, with one dash or two, so
    // both spellings must leave the choice to the caller.
    EXPECT_EQ(demo.platform(plain, program + QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}), std::nullopt);
    EXPECT_EQ(demo.platform(plain, program + QStringList{QStringLiteral("--platform=minimal")}), std::nullopt);
    EXPECT_EQ(LaunchMode{}.platform(plain, program), std::nullopt);
}
