#pragma once

// The texts the Friends tab and its leaderboard build from other accounts' data: a letter
// avatar's initial, XP totals grouped the way the user's locale groups numbers, and dates in the
// user's locale and time zone.

#include "Kit/Date.h"

#include <QByteArray>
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

// How dates are written: a locale and a time zone, the user's unless a test names others. The
// wording is ICU's for that locale; a zone ICU does not know writes in UTC.
struct DateStyle {
    QString locale;   // "en_US", "de_DE"
    QByteArray zone;  // an IANA name, "Europe/Berlin"

    // The default QLocale and the system's zone.
    [[nodiscard]] static DateStyle current();

    // A named relative phrase with full unit words from now: "yesterday", "in 3 days", "2 hours ago".
    [[nodiscard]] QString relative(Date date, Date now) const;
    // The day and the abbreviated month in the locale's order, no year: "May 3", "3. Mai".
    [[nodiscard]] QString dayMonth(Date date) const;
    // The weekday in full with the hour and minute: "Monday 2:00 AM", "Montag, 02:00".
    [[nodiscard]] QString weekdayTime(Date date) const;

    friend bool operator==(const DateStyle&, const DateStyle&) = default;
};

}   // namespace FriendsFormat
