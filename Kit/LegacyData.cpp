/*
 * Moves the data folder first and copies the settings second, and neither step depends on the
 * other's outcome. The folder step judges by what is on disk at each start, while the settings
 * step leaves a flag in the current settings that ends it for good.
 */
#include "Kit/LegacyData.h"

#include <system_error>

namespace LegacyData {

void migrate(const Platform::StandardFolders& folders, Platform::Defaults& defaults, const QString& applicationIdentifier)
{
    moveSupportFolder(folders.applicationSupport());
    copySettings(defaults.persistentDomain(formerDomain(applicationIdentifier)), defaults);
}

QString formerDomain(const QString& applicationIdentifier)
{
    return applicationIdentifier.isEmpty() ? QStringLiteral("Ledgeling") : QStringLiteral("com.halvane.ledgeling");
}

void moveSupportFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path former = folder / "Ledgeling";
    const std::filesystem::path current = folder / "Tessiv";
    std::error_code ec;
    // A plain file of the former name is not the former data; a dangling link at the new name
    // still occupies it.
    if (!std::filesystem::is_directory(former, ec) || std::filesystem::exists(std::filesystem::symlink_status(current, ec)))
        return;
    std::filesystem::rename(former, current, ec);
}

void copySettings(const std::optional<QVariantMap>& former, Platform::Defaults& into)
{
    if (into.boolean(migratedKey))
        return;
    if (former)
        for (auto it = former->begin(); it != former->end(); ++it)
            into.setObject(it.key(), it.value());
    // Set last, so a run that stops during the copy starts it over, and set even without former
    // settings, so later ones are not copied.
    into.setBoolean(migratedKey, true);
}

}   // namespace LegacyData
