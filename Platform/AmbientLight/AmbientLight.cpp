/*
 * Lists candidate light devices by matching folder names under two sysfs directories, without
 * opening any device file. A missing root gives no list, while a missing subdirectory merely adds
 * nothing.
 */
#include "Platform/AmbientLight/AmbientLight.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace Platform {
namespace {

    void addFolders(std::vector<AmbientLightService>& services, AmbientLightService::Kind kind,
        const std::filesystem::path& parent, std::string_view prefix)
    {
        std::error_code error;
        std::vector<std::filesystem::path> folders;
        // With the error code, a folder that is absent or vanishes midway ends the loop instead of
        // throwing; names found so far are kept.
        for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
            if (it->path().filename().string().starts_with(prefix))
                folders.push_back(it->path());
        }
        // Directory order is unspecified, so sorting makes the result repeatable. Names compare as
        // text: iio:device10 comes before iio:device2.
        std::sort(folders.begin(), folders.end());
        for (auto& folder : folders)
            services.emplace_back(kind, std::move(folder));
    }

}   // namespace

std::optional<std::vector<AmbientLightService>> AmbientLight::services() const
{
    std::error_code error;
    if (!std::filesystem::is_directory(m_root, error))
        return std::nullopt;
    std::vector<AmbientLightService> services;
    addFolders(services, AmbientLightService::Kind::iio, m_root / "bus/iio/devices", "iio:device");
    addFolders(services, AmbientLightService::Kind::appleSmc, m_root / "devices/platform", "applesmc.");
    return services;
}

}   // namespace Platform
