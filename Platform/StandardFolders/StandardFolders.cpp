/*
 * Works out the user's data and cache folders and answers lookups of environment variables. Both
 * use a copy of the environment held by the object, so later changes to the process's own
 * variables are not seen. The second constructor takes folders and environment as given, with no
 * lookup.
 */
#include "Platform/StandardFolders/StandardFolders.h"

#include "Platform/Files/Files.h"

#include <QStandardPaths>

#include <cstring>
#include <utility>

#include <unistd.h>

namespace Platform {

namespace {

// The XDG variable's folder when it names an absolute one, else the folder under the home
// directory; Qt's answer only when neither is known. Built from bytes, so no name is re-encoded.
std::filesystem::path xdgFolder(const StandardFolders::Environment& environment, const char* variable,
                                const char* underHome, QStandardPaths::StandardLocation location)
{
    // A relative value is passed over: with XDG_CACHE_HOME "cache" and HOME "/home/u", the result
    // is "/home/u/.cache".
    if (const auto it = environment.find(variable); it != environment.end() && it->second.starts_with('/'))
        return it->second;
    if (const auto it = environment.find("HOME"); it != environment.end() && !it->second.empty())
        return std::filesystem::path(it->second) / underHome;
    return Files::toPath(QStandardPaths::writableLocation(location));
}

}   // namespace

StandardFolders::Environment StandardFolders::systemEnvironment()
{
    Environment environment;
    // environ ends with a null entry and may itself be null, for example after clearenv().
    for (char** entry = environ; entry && *entry; ++entry) {
        // Splits at the first equals sign, so "A=b=c" becomes "A" with "b=c"; an entry without one
        // is skipped.
        const char* const equals = std::strchr(*entry, '=');
        if (equals)
            environment.emplace(std::string(*entry, std::size_t(equals - *entry)), std::string(equals + 1));
    }
    return environment;
}

// Delegating first fills m_environment, which the two xdgFolder() calls in the body read.
StandardFolders::StandardFolders()
    : StandardFolders({}, {}, systemEnvironment())
{
    m_applicationSupport = xdgFolder(m_environment, "XDG_DATA_HOME", ".local/share", QStandardPaths::GenericDataLocation);
    m_caches = xdgFolder(m_environment, "XDG_CACHE_HOME", ".cache", QStandardPaths::GenericCacheLocation);
}

StandardFolders::StandardFolders(std::filesystem::path applicationSupport, std::filesystem::path caches,
                                 Environment environment)
    : m_applicationSupport(std::move(applicationSupport)), m_caches(std::move(caches)), m_environment(std::move(environment))
{
}

// An empty variable counts as unset. The pointer leads into m_environment, so it must not outlive
// this object.
const std::string* StandardFolders::raw(std::string_view name) const
{
    const auto it = m_environment.find(name);
    return it == m_environment.end() || it->second.empty() ? nullptr : &it->second;
}

std::optional<QString> StandardFolders::variable(std::string_view name) const
{
    const std::string* const value = raw(name);
    return value ? std::optional(QString::fromLocal8Bit(*value)) : std::nullopt;
}

// Builds the path from the raw bytes, where variable() decodes them to text; a file name that is
// not valid in the locale's encoding thus survives.
std::optional<std::filesystem::path> StandardFolders::pathVariable(std::string_view name) const
{
    const std::string* const value = raw(name);
    return value ? std::optional(std::filesystem::path(*value)) : std::nullopt;
}

}   // namespace Platform
