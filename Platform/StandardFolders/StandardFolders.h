#pragma once

// Where this user's application data and caches live, and the environment that may move them.
// Promise: applicationSupport() is the XDG data folder ($XDG_DATA_HOME, else ~/.local/share) and
// caches() the XDG cache folder ($XDG_CACHE_HOME, else ~/.cache), unless the constructor names
// others; variable() answers from the environment given at construction (the process's by
// default), a variable set to the empty text counting as unset. Creates nothing, never throws.

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <optional>

namespace Platform {

class StandardFolders {
public:
    StandardFolders();
    StandardFolders(std::filesystem::path applicationSupport, std::filesystem::path caches,
                    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    [[nodiscard]] const std::filesystem::path& applicationSupport() const { return m_applicationSupport; }
    [[nodiscard]] const std::filesystem::path& caches() const { return m_caches; }
    [[nodiscard]] std::optional<QString> variable(const QString& name) const;

private:
    std::filesystem::path m_applicationSupport;
    std::filesystem::path m_caches;
    QProcessEnvironment m_environment;
};

}   // namespace Platform
