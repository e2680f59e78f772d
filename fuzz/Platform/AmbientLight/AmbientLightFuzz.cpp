// The sysfs light readers over any attribute contents: the input, cut at its NUL bytes, fills the
// light files of one IIO device and one Apple SMC in a fake sysfs tree, in the order below (an
// empty piece leaves its file out). Every device is listed, and each answers nothing or a finite
// level, the same at every read.

#include "Platform/AmbientLight/AmbientLight.h"
#include "fuzz/Fuzz.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view iioFolder = "bus/iio/devices/iio:device0";
constexpr std::string_view smcFolder = "devices/platform/applesmc.768";

constexpr std::array<std::string_view, 9> files{
    "bus/iio/devices/iio:device0/in_illuminance_input",
    "bus/iio/devices/iio:device0/in_illuminance_raw",
    "bus/iio/devices/iio:device0/in_illuminance_offset",
    "bus/iio/devices/iio:device0/in_illuminance_scale",
    "bus/iio/devices/iio:device0/in_illuminance0_input",
    "bus/iio/devices/iio:device0/in_illuminance0_raw",
    "bus/iio/devices/iio:device0/in_illuminance0_offset",
    "bus/iio/devices/iio:device0/in_illuminance0_scale",
    "devices/platform/applesmc.768/light",
};

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.clear();
    std::filesystem::create_directories(folder.path() / iioFolder);
    std::filesystem::create_directories(folder.path() / smcFolder);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < files.size() && start <= input.size(); ++i) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        if (end > start)
            folder.write(files[i], data + start, end - start);
        start = end + 1;
    }

    const std::optional<std::vector<Platform::AmbientLightService>> services = Platform::AmbientLight(folder.path()).services();
    FUZZ_CHECK(services && services->size() == 2);
    FUZZ_CHECK(services->at(0).kind() == Platform::AmbientLightService::Kind::iio);
    FUZZ_CHECK(services->at(1).kind() == Platform::AmbientLightService::Kind::appleSmc);
    for (const Platform::AmbientLightService& service : *services) {
        const std::optional<double> lux = service.lux();
        FUZZ_CHECK(!lux || std::isfinite(*lux));
        FUZZ_CHECK(service.lux() == lux);
    }
    return 0;
}
