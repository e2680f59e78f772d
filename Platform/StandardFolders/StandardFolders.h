#pragma once

// Where this user's application data and caches live, and the environment that may move them.
// Promise: applicationSupport() is the XDG data folder ($XDG_DATA_HOME, else ~/.local/share) and
// caches() the XDG cache folder ($XDG_CACHE_HOME, else ~/.cache), unless the constructor names
// others; variable() and pathVariable() answer from the environment given at construction (the
// process's by default), a variable set to the empty text counting as unset. The environment is
// kept as the bytes the process was given, so a folder named in it is found whatever its encoding.
// Creates nothing, never throws.

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace Platform {

class StandardFolders {
public:
    // Names to values, as bytes.
    using Environment = std::map<std::string, std::string, std::less<>>;
    [[nodiscard]] static Environment systemEnvironment();

    StandardFolders();
    StandardFolders(std::filesystem::path applicationSupport, std::filesystem::path caches,
                    Environment environment = systemEnvironment());

    [[nodiscard]] const std::filesystem::path& applicationSupport() const { return m_applicationSupport; }
    [[nodiscard]] const std::filesystem::path& caches() const { return m_caches; }
    // The value as text.
    [[nodiscard]] std::optional<QString> variable(std::string_view name) const;
    // The value as a path, byte for byte.
    [[nodiscard]] std::optional<std::filesystem::path> pathVariable(std::string_view name) const;

private:
    [[nodiscard]] const std::string* raw(std::string_view name) const;

    std::filesystem::path m_applicationSupport;
    std::filesystem::path m_caches;
    Environment m_environment;
};

}   // namespace Platform
