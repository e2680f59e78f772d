#pragma once

// The settings window's tabs in the order of their pills, with each one's stored text, pill title
// and symbol. The selected tab lives only in the "settingsTab" preference.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Platform {
class Defaults;
}

enum class SettingsTab { pet, petting, friends, account };

struct SettingsTabs {
    static constexpr std::array<SettingsTab, 4> all{SettingsTab::pet, SettingsTab::petting, SettingsTab::friends, SettingsTab::account};
    static constexpr QLatin1StringView key{"settingsTab"};

    // "pet", "petting", "friends", "account".
    [[nodiscard]] static QString rawValue(SettingsTab tab);
    // Exactly the four raw values, case and all; none for any other text.
    [[nodiscard]] static std::optional<SettingsTab> parse(QStringView raw);
    [[nodiscard]] static QString title(SettingsTab tab);
    [[nodiscard]] static QString symbol(SettingsTab tab);
    // The position counted from 1, the digit of the tab's shortcut.
    [[nodiscard]] static int position(SettingsTab tab);

    // The stored tab; a missing text, or one that does not parse, reads as the Pet tab.
    [[nodiscard]] static SettingsTab stored(const Platform::Defaults& defaults);
    // Writes the tab's raw value unless it is stored already.
    static void store(Platform::Defaults& defaults, SettingsTab tab);
};
