/*
 * Checks the plain-text report on the computer, its screens, the light sensor and the account. One
 * filled-in report serves as the base: the tests compare its whole text, then change fields to see
 * which lines vanish and which fall back to other words. The number format is checked on its own,
 * since lux values, screen sizes and scales have to read the same in any locale.
 */
#include "Kit/DeviceReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The lid, the pointer, the sensor trouble and the failure count are left at their defaults, which
// the expected texts rely on. The first screen has all the optional parts of a screen line and the
// second has none.
DeviceReport laptop()
{
    DeviceReport report;
    report.version = QStringLiteral("1.4");
    report.build = QStringLiteral("57");
    report.model = QStringLiteral("ThinkPad X1 Carbon Gen 11");
    report.chip = QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U");
    report.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    report.screens = {{QStringLiteral("eDP-1"), 1440, 900, 2.0, true, 32.0, true},
                      {QStringLiteral("DELL U2720Q"), 2560, 1440, 1.5, false, 0, false}};
    report.sensor = QStringLiteral("Cover the sensor to pet");
    report.lux = 0.04;
    report.room = 12;
    report.coverSensor = true;
    report.username = QStringLiteral("mira");
    report.sensorTest = QStringLiteral("8 of 8 steps passed");
    return report;
}

TEST(DeviceReport, TextHasEveryLineInOrder)
{
    // Compared as UTF-8 bytes, so the multiplication sign in the literal needs a UTF-8 execution
    // character set. The 0.04 lux appear as 0.0 and not as 0, which shows that the reading was not
    // exactly zero.
    EXPECT_EQ(laptop().text().toStdString(),
              "Tessiv 1.4 (57)\n"
              "Computer: ThinkPad X1 Carbon Gen 11, 13th Gen Intel(R) Core(TM) i7-1365U\n"
              "Linux: Debian GNU/Linux 12 (bookworm)\n"
              "Lid: open\n"
              "Screens: 2\n"
              "  eDP-1, 1440\u00D7900 pt @2x, built-in, notch 32 pt, menu bar\n"
              "  DELL U2720Q, 2560\u00D71440 pt @1.5x\n"
              "Light sensor: Cover the sensor to pet\n"
              "  now 0.0 lux, room 12 lux\n"
              "Ways to pet: cover the sensor on, pointer off\n"
              "Sensor test: 8 of 8 steps passed\n"
              "Account: @mira");
}

TEST(DeviceReport, OptionalLinesAndFallbacks)
{
    DeviceReport report = laptop();
    report.build = QStringLiteral("none");
    report.screens.clear();
    report.lidClosed = true;
    report.sensor = QStringLiteral("No light sensor");
    report.sensorTrouble = QStringLiteral("no ambient light sensor found");
    report.coverSensor = false;
    report.pointer = true;
    // The two missing values are treated differently: without a username the account line stays
    // and says so, while without a sensor test its line disappears. An empty screen list likewise
    // keeps its line, with the count 0.
    report.username.reset();
    report.sensorTest.reset();
    EXPECT_EQ(report.text().toStdString(),
              "Tessiv 1.4 (none)\n"
              "Computer: ThinkPad X1 Carbon Gen 11, 13th Gen Intel(R) Core(TM) i7-1365U\n"
              "Linux: Debian GNU/Linux 12 (bookworm)\n"
              "Lid: closed\n"
              "Screens: 0\n"
              "Light sensor: No light sensor (no ambient light sensor found)\n"
              "  now 0.0 lux, room 12 lux\n"
              "Ways to pet: cover the sensor off, pointer on\n"
              "Account: no username");

    // Failures handled by going on are counted only once there are some.
    report.failures = 3;
    EXPECT_TRUE(report.text().endsWith(QStringLiteral("\nAccount: no username\nFailures logged: 3")));
}

TEST(DeviceReport, EqualFieldByField)
{
    DeviceReport other = laptop();
    EXPECT_EQ(other, laptop());
    // Changes one flag inside the second screen, so the comparison has to go into the elements of
    // the list and not stop at its length.
    other.screens[1].main = true;
    EXPECT_NE(other, laptop());
}

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

class DeviceReportNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(DeviceReportNumber, PrintsShortInTheCLocale)
{
    EXPECT_EQ(DeviceReport::number(GetParam().value).toStdString(), GetParam().text);
}

// Whole values print without decimals, others with one. -3.25 is exact in binary and lies halfway,
// so it goes to the even digit, -3.2. Negative zero loses its sign. Two to the 63rd is one more
// than a signed 64-bit integer can hold and must still print in full, whereas 1e300 and -1e20
// switch to an exponent. NaN and the infinities come out as words.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceReportNumber, testing::Values(
    NumberCase{"Whole", 2.0, "2"}, NumberCase{"Half", 1.5, "1.5"}, NumberCase{"RoundsUp", 37.46, "37.5"},
    NumberCase{"Tiny", 0.04, "0.0"}, NumberCase{"Negative", -3.25, "-3.2"}, NumberCase{"NegativeZero", -0.0, "0"},
    NumberCase{"LargestWhole", 9007199254740992.0, "9007199254740992"},
    NumberCase{"TwoToThe63", 9223372036854775808.0, "9223372036854775808"},
    NumberCase{"Huge", 1e300, "1e+300"}, NumberCase{"HugeNegative", -1e20, "-1e+20"},
    NumberCase{"NotANumber", std::nan(""), "nan"},
    NumberCase{"Infinite", std::numeric_limits<double>::infinity(), "inf"},
    NumberCase{"NegativeInfinite", -std::numeric_limits<double>::infinity(), "-inf"}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
