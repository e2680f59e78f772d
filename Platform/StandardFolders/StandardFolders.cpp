#include "Platform/StandardFolders/StandardFolders.h"

#include <QStandardPaths>

#include <utility>

namespace Platform {

namespace {

std::filesystem::path writable(QStandardPaths::StandardLocation location)
{
    return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString());
}

}   // namespace

StandardFolders::StandardFolders()
    : StandardFolders(writable(QStandardPaths::GenericDataLocation), writable(QStandardPaths::GenericCacheLocation))
{
}

StandardFolders::StandardFolders(std::filesystem::path applicationSupport, std::filesystem::path caches,
                                 QProcessEnvironment environment)
    : m_applicationSupport(std::move(applicationSupport)), m_caches(std::move(caches)), m_environment(std::move(environment))
{
}

std::optional<QString> StandardFolders::variable(const QString& name) const
{
    const QString value = m_environment.value(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

}   // namespace Platform
