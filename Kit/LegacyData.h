#pragma once

// Carries the data of the application's former name over at start, before any default is
// registered or any library loaded: the data folder "Ledgeling" becomes "Tessiv", and the former
// settings are copied into the current ones once.

#include "Platform/Defaults/Defaults.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <optional>

namespace LegacyData {

inline constexpr QLatin1StringView migratedKey{"migratedFromLedgeling"};

// The folder, then the settings. An application without an identifier kept its former settings
// under the plain name.
void migrate(const Platform::StandardFolders& folders, Platform::Defaults& defaults, const QString& applicationIdentifier);
// "com.halvane.ledgeling", or "Ledgeling" when the identifier is empty.
[[nodiscard]] QString formerDomain(const QString& applicationIdentifier);
// Renames <folder>/Ledgeling to <folder>/Tessiv when the former is a folder and nothing is at the
// new place; never merges, never reports.
void moveSupportFolder(const std::filesystem::path& folder);
// Copies every former setting over the current one, unless that was done before.
void copySettings(const std::optional<QVariantMap>& former, Platform::Defaults& into);

}   // namespace LegacyData
