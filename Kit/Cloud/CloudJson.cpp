/*
 * Converts JSON fields to typed values and back for the cloud records. Readers fetch a field
 * through JsonRecord and then convert it. The optional readers turn only a missing key or a null
 * into nothing, so a value that is there but malformed still throws. Dates go through parseDate
 * when read and dateText when written, which bring every zone to UTC. The functions share no
 * state.
 */
#include "Kit/Cloud/CloudJson.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace CloudJson {

const Json& object(const Json& value)
{
    // The argument itself is returned, so a caller can check and bind it in one expression; the
    // reference is valid only as long as that value lives.
    if (!value.is_object())
        throw JsonRecord::DecodeError("not an object");
    return value;
}

namespace {

Species asSpecies(const Json& value)
{
    if (const std::optional<Species> s = SpeciesText::fromRaw(JsonRecord::asString(value)))
        return *s;
    throw JsonRecord::DecodeError("unknown species");
}

const Json* present(const Json& object, std::string_view key)
{
    // The result points into the object, so it must not outlive the object or a change to it.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Reads exactly count decimal digits at text[at].
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count)
{
    // Checked before any character is read, because parseDate asks for fixed positions even when
    // the text is too short to have them.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isAt(std::string_view text, std::size_t at, char c)
{
    return at < text.size() && text[at] == c;
}

}   // namespace

Uuid uuid(const Json& object, std::string_view key)
{
    return JsonRecord::asUuid(JsonRecord::field(object, key));
}

std::optional<Uuid> optionalUuid(const Json& object, std::string_view key)
{
    const Json* v = present(object, key);
    return v ? std::optional(JsonRecord::asUuid(*v)) : std::nullopt;
}

QString text(const Json& object, std::string_view key)
{
    return QString::fromStdString(JsonRecord::string(object, key));
}

std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    const std::optional<std::string> s = JsonRecord::optionalString(object, key);
    return s ? std::optional(QString::fromStdString(*s)) : std::nullopt;
}

Species species(const Json& object, std::string_view key)
{
    return asSpecies(JsonRecord::field(object, key));
}

std::optional<Species> optionalSpecies(const Json& object, std::string_view key)
{
    const Json* v = present(object, key);
    return v ? std::optional(asSpecies(*v)) : std::nullopt;
}

std::optional<Date> optionalDate(const Json& object, std::string_view key)
{
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (const std::optional<Date> date = parseDate(JsonRecord::asString(*v)))
        return date;
    throw JsonRecord::DecodeError("not an ISO 8601 date and time");
}

std::optional<Date> parseDate(std::string_view text)
{
    using namespace std::chrono;
    // Each field must sit at its fixed position with all its digits, so "2024-5-1" is refused. The
    // range check below also refuses second 60, the form of a leap second.
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || !isAt(text, 4, '-') || !isAt(text, 7, '-') || !isAt(text, 10, 'T')
        || !isAt(text, 13, ':') || !isAt(text, 16, ':') || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    const year_month_day day{year(*y), month(static_cast<unsigned>(*mo)), std::chrono::day(static_cast<unsigned>(*d))};
    // Catches dates whose digits are well formed but which no calendar has, such as month 13 or 30
    // February.
    if (!day.ok())
        return std::nullopt;

    std::size_t at = 19;
    double fraction = 0;
    if (isAt(text, at, '.')) {
        const std::size_t first = ++at;
        // Each digit weighs a tenth of the one before it: ".250" adds 0.2, 0.05 and 0, giving 0.25
        // seconds.
        double scale = 0.1;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A point with no digit after it is refused.
        if (at == first)
            return std::nullopt;
    }

    // Minutes ahead of UTC: "+02:00" gives 120 and "-05:30" gives -330. A text with no zone is
    // refused, since it would not name one moment.
    int offsetMinutes = 0;
    if (isAt(text, at, 'Z')) {
        ++at;
    } else if (isAt(text, at, '+') || isAt(text, at, '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        const auto oh = digits(text, at + 1, 2), om = digits(text, at + 4, 2);
        if (!oh || !om || !isAt(text, at + 3, ':') || *oh > 23 || *om > 59)
            return std::nullopt;
        offsetMinutes = sign * (*oh * 60 + *om);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone makes the whole text invalid.
    if (at != text.size())
        return std::nullopt;

    const auto unixDays = static_cast<double>(sys_days(day).time_since_epoch().count());
    // Subtracting the offset leads to UTC: 12:34:56.250 at +02:00 becomes 10:34:56.250.
    const double unix = unixDays * 86400.0 + *h * 3600.0 + *mi * 60.0 + *s + fraction - offsetMinutes * 60.0;
    return Date::fromUnix(unix);
}

std::string dateText(Date date)
{
    using namespace std::chrono;
    // Rounded, not truncated: a double may hold a value just below the intended millisecond, and
    // truncating would then lose one.
    const auto millis = static_cast<std::int64_t>(std::llround(date.unixSeconds() * 1000.0));
    const sys_time<milliseconds> moment{milliseconds(millis)};
    // Rounding down keeps the time of day non-negative before 1970: one millisecond before the
    // epoch becomes 23:59:59.999 on 31 December 1969.
    const sys_days day = floor<days>(moment);
    const year_month_day ymd{day};
    const hh_mm_ss time{moment - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buffer;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string raw(Species species)
{
    return std::string(SpeciesText::rawValue(species));
}

// An absent value leaves the object untouched; a key that is already there is not erased.
void put(Ordered& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object[key] = utf8(*value);
}

void put(Ordered& object, const char* key, const std::optional<Uuid>& value)
{
    if (value)
        object[key] = value->upperString();
}

void put(Ordered& object, const char* key, const std::optional<std::int64_t>& value)
{
    if (value)
        object[key] = *value;
}

void put(Ordered& object, const char* key, const std::optional<bool>& value)
{
    if (value)
        object[key] = *value;
}

void put(Ordered& object, const char* key, const std::optional<Species>& value)
{
    if (value)
        object[key] = raw(*value);
}

// Writing drops the zone the date was read with and anything finer than a millisecond.
void put(Ordered& object, const char* key, const std::optional<Date>& value)
{
    if (value)
        object[key] = dateText(*value);
}

}   // namespace CloudJson
