/*
 * Checks the wording and ordering rules behind the friends and leaderboard settings by calling
 * them as plain functions and comparing their results. Small builders make boards and friend
 * entries, and parametrised suites run a table of cases through each rule. The moment, locale and
 * time zone are passed in where a rule depends on them, so the expected texts do not depend on the
 * machine's clock or region. The stored board choice is read from a defaults store in a temporary
 * folder.
 */
#include "App/Settings/BoardCard.h"
#include "App/Settings/BoardRowView.h"
#include "App/Settings/BoardRules.h"
#include "App/Settings/FriendsFormat.h"
#include "App/Settings/FriendsRoom.h"
#include "Platform/Defaults/Defaults.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A missing username and an empty one are separate cases, hence the optional; both have to give
// the question mark. Texts are UTF-8 bytes.
struct InitialCase {
    const char* name;
    std::optional<const char*> username;
    const char* initial;
};
class AvatarInitial : public testing::TestWithParam<InitialCase> {};

// The expected reset lies strictly later than the moment asked about, so the two fields are never
// equal in this table.
struct ResetCase {
    const char* name;
    double after;   // Unix seconds
    double reset;
};
class WeeklyReset : public testing::TestWithParam<ResetCase> {};

// Sets only the rank and the user's mark. Name, XP and level keep their defaults, which the
// fallback test further down relies on.
BoardRow row(std::int64_t rank, bool isMe = false)
{
    BoardRow r;
    r.rank = rank;
    r.isMe = isMe;
    return r;
}
// Places run from 1 to count without gaps. A myPlace of 0 matches no row and so builds a board
// without the user.
std::vector<BoardRow> board(int count, int myPlace)
{
    std::vector<BoardRow> rows;
    for (int place = 1; place <= count; ++place)
        rows.push_back(row(place, place == myPlace));
    return rows;
}
// A row without a rank comes out as -1, a value board() never produces, so a lost rank cannot pass
// for a real place.
std::vector<std::int64_t> ranks(const std::vector<BoardRow>& rows)
{
    std::vector<std::int64_t> out;
    for (const BoardRow& r : rows)
        out.push_back(r.rank.value_or(-1));
    return out;
}

}   // namespace

TEST_P(AvatarInitial, TakesTheFirstCharacterInFullUpperCase)
{
    const InitialCase& c = GetParam();
    // Keeps a missing name apart from an empty one: converting both to an empty QString would
    // leave the missing case untested.
    const std::optional<QString> name = c.username ? std::optional(QString::fromUtf8(*c.username)) : std::nullopt;
    EXPECT_EQ(FriendsFormat::initial(name), QString::fromUtf8(c.initial));
}

// The initial is a whole character as the reader sees it, not one code unit: the accent stays on
// its E and the skin tone on its hand. Upper-casing may lengthen it, as "ß" becomes "SS". The
// emoji literal is split before "bo" because b is a hexadecimal digit and would otherwise be read
// as part of the \xBD escape.
INSTANTIATE_TEST_SUITE_P(Cases, AvatarInitial,
                         testing::Values(InitialCase{"Plain", "mia", "M"}, InitialCase{"NoName", std::nullopt, "?"},
                                         InitialCase{"Empty", "", "?"}, InitialCase{"SharpS", "ßa", "SS"},
                                         InitialCase{"Accent", "e\xCC\x81lise", "E\xCC\x81"},
                                         InitialCase{"SkinTone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD" "bo", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"},
                                         InitialCase{"Markup", "<img src=x>", "<"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A week is 604800 seconds. Monday midnight itself already belongs to the new week and gives the
// Monday after, while one second earlier gives that midnight. Wednesday's case is noon, 2.5 days
// into the week. Unix second 0 was a Thursday, so its next Monday is 4 days or 345600 seconds
// later; a remainder that goes wrong for early dates would show in the last two cases.
TEST_P(WeeklyReset, IsTheNextMondayMidnightInUTC)
{
    const ResetCase& c = GetParam();
    const Date reset = BoardRules::nextReset(Date::fromUnix(c.after));
    EXPECT_DOUBLE_EQ(reset.unixSeconds(), c.reset);
}

// 2026-12-20 is a Sunday; 2026-12-21 00:00:00 UTC is 1797811200.
INSTANTIATE_TEST_SUITE_P(Cases, WeeklyReset,
                         testing::Values(ResetCase{"LastSecondOfSunday", 1797811199, 1797811200},
                                         ResetCase{"MondayMidnightGivesTheNextWeek", 1797811200, 1797811200 + 604800},
                                         ResetCase{"Wednesday", 1797811200 + 2.5 * 86400, 1797811200 + 604800},
                                         ResetCase{"BeforeTheReferenceDate", 978307200 - 1, 978307200},
                                         ResetCase{"FarPast", 0, 345600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeeklyReset, AMomentWithoutACalendarDateGivesItself)
{
    // NaN compares unequal even to itself, so the result is tested with isnan instead of an
    // equality check.
    EXPECT_TRUE(std::isnan(BoardRules::nextReset(Date{std::numeric_limits<double>::quiet_NaN()}).seconds));
    // A finite number can also lie far beyond any calendar date; it comes back unchanged instead
    // of overflowing in the day arithmetic.
    EXPECT_EQ(BoardRules::nextReset(Date{1e300}).seconds, 1e300);
}

TEST(ShortenedBoard, KeepsTheTopTenAndAppendsTheUserOnce)
{
    using R = std::vector<std::int64_t>;
    // An empty board stays empty, and one of ten rows or fewer is passed on whole.
    EXPECT_EQ(ranks(BoardRules::shortened({})), R{});
    EXPECT_EQ(ranks(BoardRules::shortened(board(7, 0))), (R{1, 2, 3, 4, 5, 6, 7}));
    // The user at place 15 follows directly after place 10; places 11 to 14 are left out.
    EXPECT_EQ(ranks(BoardRules::shortened(board(25, 15))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(25, 0))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Place 3 is already among the first ten, so the user's row is not added a second time.
    EXPECT_EQ(ranks(BoardRules::shortened(board(12, 3))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(11, 11))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Two rows carry the user's mark here, place 12 and index 13, which is place 14. Only the
    // first of them is appended.
    std::vector<BoardRow> twice = board(14, 12);
    twice[13].isMe = true;
    EXPECT_EQ(ranks(BoardRules::shortened(twice)), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
}

TEST(GroupedXP, FollowsTheLocaleGrouping)
{
    // The locales are spelled out so that the separator does not depend on the machine running the
    // test.
    EXPECT_EQ(FriendsFormat::xp(1250, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("1,250 XP"));
    EXPECT_EQ(FriendsFormat::xp(1250, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1.250 XP"));
    EXPECT_EQ(FriendsFormat::xp(7, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("7 XP"));
    // A locale can carry an option that suppresses grouping. The XP text groups its digits all the
    // same, so 1234567 still gets both commas.
    QLocale omitting(QLocale::English, QLocale::UnitedStates);
    omitting.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(FriendsFormat::xp(1234567, omitting), QStringLiteral("1,234,567 XP"));
}

// ---- Dates in the user's locale and zone ----

namespace {

// Saturday 2026-12-19 13:00 UTC, 14:00 in Berlin.
const Date saturday = Date::fromUnix(1797685200);

// Builds an entry with a fresh random id. The status is outgoing for each entry, also where the
// friends-since caption is asked for, so that caption must not depend on it.
FriendEntry since(std::optional<Date> date, std::optional<QString> username = QStringLiteral("mia"))
{
    return {Uuid::random(), std::move(username), FriendEntry::Status::outgoing, date};
}

}   // namespace

struct DateCase {
    const char* name;
    const char* locale;
    // No value stands for an entry without a date, which is different from 0 seconds ago.
    std::optional<double> since;   // seconds before now
    const char* asked;
    const char* friendsSince;
};
class FriendCaptions : public testing::TestWithParam<DateCase> {};

TEST_P(FriendCaptions, NameTheDateInTheUsersLocaleAndZone)
{
    const DateCase& c = GetParam();
    // The zone is fixed to Berlin for each case, one hour ahead of UTC in December, so the day
    // named is Berlin's and not the machine's.
    const FriendsFormat::DateStyle dates{QString::fromLatin1(c.locale), "Europe/Berlin"};
    const FriendEntry entry = since(c.since ? std::optional(saturday - *c.since) : std::nullopt);
    // The first caption is relative and needs the current moment; the second names a calendar day
    // and takes only the locale and zone.
    EXPECT_EQ(FriendsRoom::asked(entry, saturday, dates), QString::fromUtf8(c.asked));
    EXPECT_EQ(FriendsRoom::friendsSince(entry, dates), QString::fromUtf8(c.friendsSince));
}

// A double, so that fractions and multiples of a day can be subtracted from a Date directly.
constexpr double day = 24 * 3600;
INSTANTIATE_TEST_SUITE_P(Cases, FriendCaptions, testing::Values(
    DateCase{"NoDateEnglish", "en_US", std::nullopt, "Waiting for them", "Friends"},
    DateCase{"NoDateGerman", "de_DE", std::nullopt, "Waiting for them", "Friends"},
    DateCase{"DayBeforeEnglish", "en_US", day, "Asked yesterday, waiting for them", "Friends since Dec 18"},
    DateCase{"DayBeforeGerman", "de_DE", day, "Asked gestern, waiting for them", "Friends since 18. Dez."},
    DateCase{"DaysBeforeEnglish", "en_US", 3 * day, "Asked 3 days ago, waiting for them", "Friends since Dec 16"},
    DateCase{"DaysBeforeGerman", "de_DE", 3 * day, "Asked vor 3 Tagen, waiting for them", "Friends since 16. Dez."},
    DateCase{"HoursBeforeEnglish", "en_US", 2 * 3600, "Asked 2 hours ago, waiting for them", "Friends since Dec 19"},
    // 23:30 UTC on the 18th is half past midnight on the 19th in Berlin.
    DateCase{"TheZoneDecidesTheDay", "en_US", 13.5 * 3600, "Asked 13 hours ago, waiting for them", "Friends since Dec 19"},
    DateCase{"MonthsBefore", "en_US", 230 * day, "Asked 7 months ago, waiting for them", "Friends since May 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardFootnote, TellsWhenTheWeekStartsOverInTheUsersZone)
{
    // The reset is Monday 00:00 UTC: 01:00 in Berlin, still Sunday in New York.
    EXPECT_EQ(BoardCard::footnote(Board::weeklyXP, saturday, {QStringLiteral("en_US"), "Europe/Berlin"}),
              QStringLiteral("Starts over Monday 1:00\u202FAM, tomorrow"));
    // German puts a comma after the weekday and uses the 24-hour clock, so the time's whole form
    // comes from the locale and not just its words.
    EXPECT_EQ(BoardCard::footnote(Board::weeklyXP, saturday, {QStringLiteral("de_DE"), "Europe/Berlin"}),
              QStringLiteral("Starts over Montag, 01:00, morgen"));
    // New York is five hours behind UTC in December, so Monday 00:00 UTC falls on Sunday at 19:00.
    // The weekday has to be worked out after the zone change. The space before PM is U+202F, a
    // narrow no-break space, which an ordinary space in the expected text would not match.
    EXPECT_EQ(BoardCard::footnote(Board::weeklyXP, saturday, {QStringLiteral("en_US"), "America/New_York"}),
              QStringLiteral("Starts over Sunday 7:00\u202FPM, tomorrow"));
    // This is Wednesday 13:00 UTC. The reset is 4 days and 11 hours away and is told as 4 days.
    EXPECT_EQ(BoardCard::footnote(Board::weeklyXP, saturday - 3 * day, {QStringLiteral("en_US"), "UTC"}),
              QStringLiteral("Starts over Monday 12:00\u202FAM, in 4 days"));
    // The pet board does not start over, so its note is a fixed sentence without any date.
    EXPECT_EQ(BoardCard::footnote(Board::topPet, saturday, {QStringLiteral("en_US"), "UTC"}),
              QStringLiteral("Each friend's pet with the most XP, ever."));
}

// ---- The leaderboard's list and rows ----

struct ListCase {
    const char* name;
    int count;
    int myPlace;   // 0: the user is not on the board
    bool showAll;
    // The ranks expected in the list, in display order.
    std::vector<std::int64_t> shown;
    // Set when the user's row is appended below the first ten, also for place 11, which follows
    // place 10 directly.
    bool gapMark;
    // No value means no button, as when the list already holds each row of the board.
    std::optional<const char*> toggle;
    // True for an empty board and also for a board that holds the user alone.
    bool emptyNote;
};
class BoardList : public testing::TestWithParam<ListCase> {};

TEST_P(BoardList, ShortensMarksTheGapAndOffersTheRest)
{
    const ListCase& c = GetParam();
    const BoardCard::List list = BoardCard::list(board(c.count, c.myPlace), c.showAll);
    EXPECT_EQ(ranks(list.shown), c.shown);
    EXPECT_EQ(list.gapMark, c.gapMark);
    // Compared as optionals, so a button with an empty title would not pass for an absent one.
    EXPECT_EQ(list.toggle, c.toggle ? std::optional(QString::fromUtf8(*c.toggle)) : std::nullopt);
    EXPECT_EQ(list.emptyNote, c.emptyNote);
}

// Both ends are included. The extra places follow in the order given: places(1, 10, {15}) is 1 to
// 10 and then 15.
std::vector<std::int64_t> places(int from, int to, std::vector<std::int64_t> then = {})
{
    std::vector<std::int64_t> out;
    for (int place = from; place <= to; ++place)
        out.push_back(place);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

// The button counts the whole board, not the hidden rows. With eleven rows and the user last, the
// shortened list is already complete and no button is offered. With twelve rows and the user
// fourth, two rows are hidden, so the button appears without a gap mark.
INSTANTIATE_TEST_SUITE_P(Cases, BoardList, testing::Values(
    ListCase{"Empty", 0, 0, false, {}, false, std::nullopt, true},
    ListCase{"OnlyTheUser", 1, 1, false, {1}, false, std::nullopt, true},
    ListCase{"TenOrFewer", 8, 2, false, places(1, 8), false, std::nullopt, false},
    ListCase{"UserAtFifteen", 25, 15, false, places(1, 10, {15}), true, "Show all 25", false},
    ListCase{"UserAtFifteenShowingAll", 25, 15, true, places(1, 25), false, "Show fewer", false},
    ListCase{"WithoutTheUser", 25, 0, false, places(1, 10), false, "Show all 25", false},
    ListCase{"UserLastOfEleven", 11, 11, false, places(1, 11), true, std::nullopt, false},
    ListCase{"UserInTheTopTen", 12, 4, false, places(1, 10), false, "Show all 12", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardRowRank, ShowsMedalsForTheFirstThreeAndNumbersOtherwise)
{
    using Look = BoardRowView::Rank::Look;
    // Only a missing rank gives the dash. Zero and negative ranks are printed as they are, and
    // large ones without grouping, unlike the XP text.
    EXPECT_EQ(BoardRowView::rank(std::nullopt), (BoardRowView::Rank{QStringLiteral("–"), Look::none}));
    EXPECT_EQ(BoardRowView::rank(1), (BoardRowView::Rank{QStringLiteral("🥇"), Look::medal}));
    EXPECT_EQ(BoardRowView::rank(2), (BoardRowView::Rank{QStringLiteral("🥈"), Look::medal}));
    EXPECT_EQ(BoardRowView::rank(3), (BoardRowView::Rank{QStringLiteral("🥉"), Look::medal}));
    EXPECT_EQ(BoardRowView::rank(4), (BoardRowView::Rank{QStringLiteral("4"), Look::number}));
    EXPECT_EQ(BoardRowView::rank(0), (BoardRowView::Rank{QStringLiteral("0"), Look::number}));
    EXPECT_EQ(BoardRowView::rank(-2), (BoardRowView::Rank{QStringLiteral("-2"), Look::number}));
    EXPECT_EQ(BoardRowView::rank(12345), (BoardRowView::Rank{QStringLiteral("12345"), Look::number}));
}

TEST(BoardRowFallbacks, NameTheNamelessAndCountTheLevelFromXP)
{
    // Neither row has a username here, so the fallback depends on the user's mark alone.
    BoardRow mine = row(1, true);
    EXPECT_EQ(BoardRowView::name(mine), QStringLiteral("you"));
    BoardRow theirs = row(2);
    EXPECT_EQ(BoardRowView::name(theirs), QStringLiteral("someone"));
    // A stored name passes through unchanged, markup included; escaping is not this function's
    // task.
    theirs.username = QStringLiteral("<b>otto</b>");
    EXPECT_EQ(BoardRowView::name(theirs), QStringLiteral("<b>otto</b>"));
    // Without a stored level the row computes one from its XP, and 1250 XP gives level 4. Once a
    // level is set it wins over that, even where the XP disagrees.
    theirs.xp = 1250;
    EXPECT_EQ(BoardRowView::level(theirs), 4);
    theirs.level = 9;
    EXPECT_EQ(BoardRowView::level(theirs), 9);
}

// ---- The Friends tab's confirmations and stored board ----

TEST(FriendsConfirmation, NamesThePersonOrSomeone)
{
    using C = FriendsRoom::Confirmation;
    // The @ sign belongs to a known username only; the nameless entry must not read "@someone".
    const FriendEntry named = since(std::nullopt, QStringLiteral("mia"));
    const FriendEntry nameless = since(std::nullopt, std::nullopt);
    EXPECT_EQ(C::removing(named).title(), QStringLiteral("Remove @mia as a friend?"));
    EXPECT_EQ(C::removing(nameless).title(), QStringLiteral("Remove someone as a friend?"));
    EXPECT_EQ(C::blocking(named).title(), QStringLiteral("Block @mia?"));
    EXPECT_EQ(C::blocking(nameless).title(), QStringLiteral("Block someone?"));
    // A report is built from the bare username, whereas removing and blocking take the whole
    // friend entry.
    EXPECT_EQ(C::reporting(QStringLiteral("mia")).title(), QStringLiteral("Report @mia's username?"));
    EXPECT_TRUE(C::reporting(QStringLiteral("mia")).message().contains(QStringLiteral("passing for the Tessiv team")));
    EXPECT_TRUE(C::removing(named).isDestructive());
    EXPECT_TRUE(C::blocking(named).isDestructive());
    EXPECT_FALSE(C::reporting(QStringLiteral("mia")).isDestructive());
    EXPECT_EQ(C::reporting(QStringLiteral("mia")).confirmTitle(), QStringLiteral("Report"));
}

TEST(FriendsBoardPreference, ReadsTheRawTextAndFallsBackToTheWeek)
{
    // Declared before the defaults so that the folder is destroyed after the store that keeps its
    // data there.
    QTemporaryDir dir;
    Platform::Defaults defaults(QStringLiteral("test"), dir.path());
    EXPECT_EQ(FriendsRoom::storedBoard(defaults), Board::weeklyXP);
    defaults.setString(FriendsRoom::boardKey, QStringLiteral("top_pet_level"));
    EXPECT_EQ(FriendsRoom::storedBoard(defaults), Board::topPet);
    // The raw text is matched with its exact case, so a variant in capitals counts as unknown and
    // gives the weekly board.
    defaults.setString(FriendsRoom::boardKey, QStringLiteral("Top_Pet_Level"));
    EXPECT_EQ(FriendsRoom::storedBoard(defaults), Board::weeklyXP);
    // A number in place of the text is not read as an index into the boards; it falls back like
    // any unknown value.
    defaults.setInteger(FriendsRoom::boardKey, 1);
    EXPECT_EQ(FriendsRoom::storedBoard(defaults), Board::weeklyXP);
}
