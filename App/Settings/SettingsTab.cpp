/*
 * Translates tabs to and from their words and keeps the selected one in the preferences. One table
 * supplies the texts, and parse() searches it through the same lookup that rawValue() uses, so
 * what store() writes reads back through stored() as the same tab.
 */
#include "App/Settings/SettingsTab.h"

#include "Platform/Defaults/Defaults.h"

namespace {

struct TabWords {
    const char* raw;
    const char* title;
    const char* symbol;
};

// Entries stand in the order of the SettingsTab enumerators, because wordsOf() uses the
// enumerator's value as the index. A new tab needs its entry at the matching place, and a place in
// `all` for parse() to find it.
constexpr TabWords words[] = {
    {"pet", "Pet", "pawprint.fill"},
    {"petting", "Petting", "hand.raised.fill"},
    {"friends", "Friends", "person.2.fill"},
    {"account", "Account", "person.crop.circle.fill"},
};

const TabWords& wordsOf(SettingsTab tab)
{
    return words[static_cast<int>(tab)];
}

}   // namespace

QString SettingsTabs::rawValue(SettingsTab tab)
{
    return QString::fromLatin1(wordsOf(tab).raw);
}

std::optional<SettingsTab> SettingsTabs::parse(QStringView raw)
{
    for (const SettingsTab tab : all)
        if (raw == QLatin1StringView(wordsOf(tab).raw))
            return tab;
    return std::nullopt;
}

QString SettingsTabs::title(SettingsTab tab)
{
    return QString::fromLatin1(wordsOf(tab).title);
}

QString SettingsTabs::symbol(SettingsTab tab)
{
    return QString::fromLatin1(wordsOf(tab).symbol);
}

int SettingsTabs::position(SettingsTab tab)
{
    // Follows the enumerator order: pet is 1 and account is 4, so reordering the enum renumbers
    // the tabs.
    return static_cast<int>(tab) + 1;
}

SettingsTab SettingsTabs::stored(const Platform::Defaults& defaults)
{
    return parse(defaults.string(key).value_or(QString())).value_or(SettingsTab::pet);
}

void SettingsTabs::store(Platform::Defaults& defaults, SettingsTab tab)
{
    const QString raw = rawValue(tab);
    // A missing preference compares unequal to any text, so the first store always writes.
    if (defaults.string(key) != raw)
        defaults.setString(key, raw);
}
