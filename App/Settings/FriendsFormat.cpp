/*
 * Turns names, numbers and moments into display text, with Qt for the first two and ICU for dates.
 * Each date method builds its ICU objects from the style's locale and zone on the spot, so nothing
 * is cached or shared between calls. Absolute dates pass through skeleton(), relative ones through
 * a calendar that finds the unit to name. An ICU failure that is reported gives an empty string,
 * which callers receive in place of a phrase.
 */
#include "App/Settings/FriendsFormat.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Both string types hold UTF-16, so the units are copied as they are; the length is passed because
// ICU's buffer need not end in a null.
QString qString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& name)
{
    return icu::Locale::createCanonical(name.toUtf8().constData());
}

std::unique_ptr<icu::TimeZone> icuZone(const QByteArray& zone)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
}

// ICU counts milliseconds from the Unix epoch; a moment without a number writes as the epoch.
UDate udate(Date date)
{
    const double ms = date.unixSeconds() * 1000;
    return std::isfinite(ms) ? ms : 0;
}

// The date of a skeleton's best pattern for the locale, in the zone; empty when ICU fails.
QString skeleton(const FriendsFormat::DateStyle& style, const char* fields, Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(style.locale);
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    // ICU calls do nothing when handed a status that has already failed, so one check after the
    // formatter covers the pattern as well.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(fields), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    // The formatter takes ownership of the zone, hence the release().
    format.adoptTimeZone(icuZone(style.zone).release());
    icu::UnicodeString text;
    format.format(udate(date), text);
    return qString(text);
}

}   // namespace

QString FriendsFormat::initial(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *name);
    // The finder returns -1 when it has no further boundary; the whole name is then used.
    const qsizetype end = graphemes.toNextBoundary();
    return name->left(end > 0 ? end : name->size()).toUpper();
}

QString FriendsFormat::xp(std::int64_t xp, const QLocale& locale)
{
    QLocale grouping = locale;
    // A locale may carry the option to leave separators out, as the C locale does, so it is
    // cleared on a copy and the caller's other number options stay.
    grouping.setNumberOptions(grouping.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouping.toString(qlonglong(xp)) + QStringLiteral(" XP");
}

FriendsFormat::DateStyle FriendsFormat::DateStyle::current()
{
    return {QLocale().name(), QTimeZone::systemTimeZoneId()};
}

// Walks from now towards the date, from years down to seconds, and names the first unit with a
// whole difference. From May 10, 10:00 to May 7, 09:00 the years, months and weeks give 0 and the
// days give -3, so English reads "3 days ago". A negative count lies in the past.
QString FriendsFormat::DateStyle::relative(Date date, Date now) const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(this->locale);
    // The largest calendar unit in which the two moments differ, counted in the user's zone, is
    // the one the phrase names.
    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuZone(zone).release(), locale, status));
    if (U_FAILURE(status))
        return {};
    calendar->setTime(udate(now), status);
    constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> units{{
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    }};
    // These values stand when no unit differs, as for moments less than a second apart: zero
    // seconds, which ICU words as "now" in English.
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // fieldDifference moves the calendar on by what it counted, so each unit counts the rest.
    for (const auto& [field, named] : units) {
        const int32_t difference = calendar->fieldDifference(udate(date), field, status);
        if (U_FAILURE(status))
            return {};
        if (difference != 0) {
            offset = difference;
            unit = named;
            break;
        }
    }
    // A null number format makes ICU use the locale's own.
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    return U_FAILURE(status) ? QString() : qString(text);
}

QString FriendsFormat::DateStyle::dayMonth(Date date) const
{
    return skeleton(*this, "dMMM", date);
}

// The j in the skeleton asks for the locale's preferred hour cycle, so one skeleton serves both
// 12-hour and 24-hour clocks.
QString FriendsFormat::DateStyle::weekdayTime(Date date) const
{
    return skeleton(*this, "EEEEjmm", date);
}
