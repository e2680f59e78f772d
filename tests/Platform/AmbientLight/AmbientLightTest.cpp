/*
 * Builds small sysfs trees in a FakeSysfs and checks how light sensors are found and read there.
 * AmbientLight lists the devices under a root, and each listed service can give a value by itself.
 * AmbientLightReader is made from such a service and keeps its files open between readings. The
 * tests therefore change the tree between calls to tell a kept file from a fresh lookup.
 */
#include "Platform/AmbientLight/AmbientLight.h"
#include "Platform/AmbientLight/AmbientLightReader.h"

#include "tests/FakeSysfs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Relative to the fake root and ending in a slash, so that a file name can be appended directly.
constexpr const char* device = "bus/iio/devices/iio:device0/";
constexpr const char* smc = "devices/platform/applesmc.768/";

}   // namespace

// The files are pairs of relative path and text. An empty lux means that the device is listed but
// has no usable value.
struct LuxCase { const char* name; std::vector<std::pair<std::string, std::string>> files; std::optional<double> lux; };
class AmbientLightLux : public testing::TestWithParam<LuxCase> {};

TEST_P(AmbientLightLux, ReadsTheKernelsSpellings)
{
    FakeSysfs sysfs;
    for (const auto& [relative, text] : GetParam().files)
        sysfs.write(relative, text);
    const auto services = Platform::AmbientLight(sysfs.root()).services();
    ASSERT_TRUE(services);
    // Even the cases without a value expect one service: listing goes by the device's folder, and
    // only reading looks at the light files. It also guards the front() below.
    ASSERT_EQ(services->size(), 1u);
    EXPECT_EQ(services->front().lux(), GetParam().lux);
}

// The offset is added before scaling: (100 - 20) * 0.25 = 20. A numbered channel may use the scale
// without a number, 40 * 1.5 = 60, and a missing offset or scale leaves the raw value as it is.
// The number must fill the file apart from the line end, so "12 lux" gives nothing. The SMC's pair
// needs its brackets and yields the larger half.
INSTANTIATE_TEST_SUITE_P(Cases, AmbientLightLux, testing::Values(
    LuxCase{"Input", {{std::string(device) + "in_illuminance_input", "312.5\n"}}, 312.5},
    LuxCase{"NumberedInput", {{std::string(device) + "in_illuminance0_input", "7\n"}}, 7.0},
    LuxCase{"RawWithOffsetAndScale", {{std::string(device) + "in_illuminance_raw", "100\n"},
        {std::string(device) + "in_illuminance_offset", "-20\n"}, {std::string(device) + "in_illuminance_scale", "0.25\n"}}, 20.0},
    LuxCase{"NumberedRawWithSharedScale", {{std::string(device) + "in_illuminance0_raw", "40\n"},
        {std::string(device) + "in_illuminance_scale", "1.5\n"}}, 60.0},
    LuxCase{"RawAlone", {{std::string(device) + "in_illuminance_raw", "42\n"}}, 42.0},
    LuxCase{"InputWinsOverRaw", {{std::string(device) + "in_illuminance_raw", "1\n"}, {std::string(device) + "in_illuminance_input", "2\n"}}, 2.0},
    LuxCase{"NotANumber", {{std::string(device) + "in_illuminance_input", "nan\n"}}, std::nullopt},
    LuxCase{"Infinite", {{std::string(device) + "in_illuminance_input", "inf\n"}}, std::nullopt},
    LuxCase{"Empty", {{std::string(device) + "in_illuminance_input", ""}}, std::nullopt},
    LuxCase{"TextAfterTheNumber", {{std::string(device) + "in_illuminance_input", "12 lux\n"}}, std::nullopt},
    LuxCase{"NoLightChannel", {{std::string(device) + "in_accel_x_raw", "3\n"}}, std::nullopt},
    LuxCase{"SmcTakesTheLarger", {{std::string(smc) + "light", "(12,40)\n"}}, 40.0},
    LuxCase{"SmcLeftLarger", {{std::string(smc) + "light", "(41,0)\n"}}, 41.0},
    LuxCase{"SmcMalformed", {{std::string(smc) + "light", "12,40\n"}}, std::nullopt},
    LuxCase{"SmcWithoutLight", {{std::string(smc) + "temp1_input", "40000\n"}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AmbientLightTest, ListsIioDevicesThenTheSmcInNameOrder)
{
    FakeSysfs sysfs;
    // Written out of order, so that the expected order can't come from the order of creation.
    // trigger0 lies in the same folder but is no iio:device, and must not be listed.
    sysfs.write("devices/platform/applesmc.768/light", "(1,2)\n");
    sysfs.write("bus/iio/devices/iio:device1/name", "als\n");
    sysfs.write("bus/iio/devices/iio:device0/name", "accel\n");
    sysfs.write("bus/iio/devices/trigger0/name", "t\n");
    const auto services = Platform::AmbientLight(sysfs.root()).services();
    ASSERT_TRUE(services);
    std::vector<std::string> names;
    for (const auto& service : *services)
        names.push_back(service.folder().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"iio:device0", "iio:device1", "applesmc.768"}));

    // A root that doesn't exist gives no list at all, while an existing root without sensors gives
    // an empty one. Callers can tell the two apart.
    EXPECT_FALSE(Platform::AmbientLight(sysfs.root() / "missing").services().has_value());
    EXPECT_EQ(Platform::AmbientLight(sysfs.root() / "devices").services()->size(), 0u);
}

// Sysfs answers a reread from the start with a new measurement; a regular file rewritten in place
// stands in for that here.
TEST(AmbientLightReaderTest, RereadsTheFilesItKeptOpen)
{
    FakeSysfs sysfs;
    const std::string folder = device;
    sysfs.write(folder + "in_illuminance_raw", "100\n");
    sysfs.write(folder + "in_illuminance_scale", "0.5\n");
    const auto services = Platform::AmbientLight(sysfs.root()).services();
    ASSERT_TRUE(services && services->size() == 1);
    Platform::AmbientLightReader reader(services->front());
    // 100 * 0.5 = 50. After both files are rewritten it is 300 * 2 = 600, which shows that the
    // scale is read again each time and not remembered from the first reading.
    EXPECT_EQ(reader.lux(), 50);

    sysfs.write(folder + "in_illuminance_raw", "300\n");
    sysfs.write(folder + "in_illuminance_scale", "2\n");
    EXPECT_EQ(reader.lux(), 600);

    // Gone from the tree but still open: the reader never looked the path up again.
    sysfs.remove(folder + "in_illuminance_raw");
    EXPECT_EQ(reader.lux(), 600);
    // The service looks for the file by its path, so unlike the reader it notices that it is gone.
    EXPECT_EQ(services->front().lux(), std::nullopt);
}

TEST(AmbientLightReaderTest, AFailedReadLooksTheDeviceUpAgain)
{
    FakeSysfs sysfs;
    const std::string smcLight = std::string(smc) + "light";
    sysfs.write(smcLight, "(3,9)\n");
    Platform::AmbientLightReader reader(Platform::AmbientLight(sysfs.root()).services()->front());
    EXPECT_EQ(reader.lux(), 9);
    // Text that can't be parsed counts as a failed read. It gives no value, and the reader lets go
    // of the file, so its next call starts from the path.
    sysfs.write(smcLight, "busy\n");
    EXPECT_EQ(reader.lux(), std::nullopt);
    // A new file in the old one's place: found because the failure closed the old one.
    sysfs.remove(smcLight);
    sysfs.write(smcLight, "(20,4)\n");
    EXPECT_EQ(reader.lux(), 20);

    // Moving takes the reader's state along, and the new object goes on reading the same device.
    Platform::AmbientLightReader moved(std::move(reader));
    EXPECT_EQ(moved.lux(), 20);
}
