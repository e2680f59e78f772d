#pragma once

// The texts the Friends tab and its leaderboard build from other accounts' data: a letter
// avatar's initial and XP totals grouped the way the user's locale groups numbers.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace FriendsFormat {

// The first user-perceived character of a name, upper-cased with the full case mapping (so "ß"
// gives "SS" and an emoji with its modifiers stays whole); "?" for no name or an empty one.
[[nodiscard]] QString initial(const std::optional<QString>& name);
// "1,250 XP" in English, "1.250 XP" in German.
[[nodiscard]] QString xp(std::int64_t xp, const QLocale& locale = QLocale());

}   // namespace FriendsFormat
