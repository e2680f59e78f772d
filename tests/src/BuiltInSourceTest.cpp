/*
 * Checks a light sensor source that reads sysfs files and spaces its reads by a fixed period. The
 * first tests give it a fake file tree and a fake clock, so that waits can be counted without real
 * time passing. The later ones go through the C interface, which finds its tree through the
 * environment and reports a failed open as text.
 */
#include "src/BuiltInSource.h"
#include "src/sensor.h"

#include "tests/FakeSysfs.h"
#include "tests/src/FakeMonotonicClock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* lightFile = "bus/iio/devices/iio:device1/in_illuminance_input";

struct Reading { double t; double lux; };

// A read has to return 1 even when there is no light value. The -99 is not expected anywhere, so a
// result the source left unwritten fails its check.
Reading readOnce(wb::BuiltInSource& source)
{
    Reading r{-99, -99};
    EXPECT_EQ(source.read(r.t, r.lux), 1);
    return r;
}

}   // namespace

TEST(BuiltInSourceTest, ReadsComeOnePeriodApartAndAStallIsNotMadeUp)
{
    FakeSysfs sysfs;
    sysfs.write(lightFile, "120\n");
    // The clock starts at 5000 while the first read is at 0: the source counts time from its own
    // start.
    const auto clock = std::make_shared<FakeMonotonicClock>(5000);
    wb::BuiltInSource source(Platform::AmbientLight(sysfs.root()), 100, clock);

    EXPECT_EQ(readOnce(source).t, 0);   // the first read does not wait
    EXPECT_EQ(readOnce(source).t, 100);
    EXPECT_EQ(readOnce(source).t, 200);
    // The stall runs from 200 to 550, past the due times 300, 400 and 500. Only two reads come at
    // 550 and the third waits until 650, so lost periods are not made up one for one.
    clock->advance(350);                 // the caller stalls
    EXPECT_EQ(readOnce(source).t, 550); // late: at once
    EXPECT_EQ(readOnce(source).t, 550); // and the next at once as well
    EXPECT_EQ(readOnce(source).t, 650); // then a full period later
    EXPECT_EQ(readOnce(source).t, 750);
    // Four waits for seven reads: those at 100, 200, 650 and 750. The first read and the two at
    // 550 go ahead without one.
    EXPECT_EQ(clock->waits(), (std::vector<double>{100, 100, 100, 100}));
}

TEST(BuiltInSourceTest, AReadWithoutAValueIsASampleOfMinusOne)
{
    FakeSysfs sysfs;
    sysfs.write(lightFile, "120\n");
    const auto clock = std::make_shared<FakeMonotonicClock>();
    wb::BuiltInSource source(Platform::AmbientLight(sysfs.root()), 100, clock);
    EXPECT_EQ(readOnce(source).lux, 120);

    // The source keeps its file open, so an emptied attribute stands for a read that fails.
    sysfs.write(lightFile, "");
    EXPECT_EQ(readOnce(source).lux, -1);
    sysfs.remove(lightFile);
    EXPECT_EQ(readOnce(source).lux, -1);
    // A file that cannot be read (here a folder in its place) is no value either, never an end.
    sysfs.write(std::string(lightFile) + "/x", "");
    EXPECT_EQ(readOnce(source).lux, -1);
    // The folder has to go before a file of that name can be written; the same source then gives
    // values again.
    sysfs.remove(lightFile);
    sysfs.write(lightFile, "95.5\n");
    EXPECT_EQ(readOnce(source).lux, 95.5);
}

TEST(BuiltInSourceTest, TakesTheFirstDeviceThatGivesLight)
{
    FakeSysfs sysfs;
    sysfs.write("bus/iio/devices/iio:device0/in_accel_x_raw", "12\n");
    sysfs.write("bus/iio/devices/iio:device1/in_illuminance_raw", "100\n");
    sysfs.write("bus/iio/devices/iio:device1/in_illuminance_scale", "0.5\n");
    sysfs.write("bus/iio/devices/iio:device1/in_illuminance_offset", "10\n");
    sysfs.write("bus/iio/devices/iio:device2/in_illuminance_input", "999\n");
    const auto clock = std::make_shared<FakeMonotonicClock>();
    wb::BuiltInSource source(Platform::AmbientLight(sysfs.root()), 100, clock);
    // (100 + 10) * 0.5 = 55, so the offset is added before scaling; the other order would give 60.
    // The first device has no light file, and the 999 of the third must not win.
    EXPECT_EQ(readOnce(source).lux, 55);
}

struct OpenCase { const char* name; bool rootExists; std::vector<std::array<const char*, 2>> files; const char* message; };
class BuiltInSourceOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(BuiltInSourceOpen, FailsWithTheMessageForWhatIsMissing)
{
    FakeSysfs sysfs;
    for (const auto& [relative, text] : GetParam().files)
        sysfs.write(relative, text);
    sysfs.exportAsRoot();
    // Set after the export, so that the absent folder is the one that counts.
    if (!GetParam().rootExists)
        setenv("TESSIV_SYSFS_ROOT", (sysfs.root() / "absent").c_str(), 1);
    std::array<char, 256> err{};
    EXPECT_EQ(wb_sensor_open_iokit(err.data(), err.size(), 100), nullptr);
    EXPECT_STREQ(err.data(), GetParam().message);
}

// The README is there only to make a root folder without any device in it.
INSTANTIATE_TEST_SUITE_P(Cases, BuiltInSourceOpen, testing::Values(
    OpenCase{"NoSysfsAtAll", false, {}, "no sysfs services available"},
    OpenCase{"NoDevices", true, {{"class/README", ""}}, "no ambient light sensor found on this machine"},
    OpenCase{"OnlyAnAccelerometer", true, {{"bus/iio/devices/iio:device0/in_accel_x_raw", "1\n"}}, "no ambient light sensor found on this machine"},
    OpenCase{"ALightFileWithoutANumber", true, {{lightFile, "busy\n"}}, "no ambient light sensor found on this machine"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInSourceTest, OpensThroughTheCInterfaceOnTheTreeTheEnvironmentNames)
{
    FakeSysfs sysfs;
    sysfs.write("devices/platform/applesmc.768/light", "(12,40)\n");
    sysfs.exportAsRoot();
    std::array<char, 256> err{};
    wb_sensor* sensor = wb_sensor_open_iokit(err.data(), err.size(), 100);
    ASSERT_NE(sensor, nullptr) << err.data();
    EXPECT_STREQ(wb_sensor_kind(sensor), "sysfs");
    double t = -1;
    double lux = -1;
    EXPECT_EQ(wb_sensor_read(sensor, &t, &lux), 1);
    // No fake clock can be passed in here, so the exact time is not known.
    EXPECT_GE(t, 0);
    // The file holds a pair, and the light is its second number, not the 12.
    EXPECT_EQ(lux, 40);
    wb_sensor_close(sensor);
}
