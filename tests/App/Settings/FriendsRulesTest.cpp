#include "App/Settings/BoardRules.h"
#include "App/Settings/FriendsFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct InitialCase {
    const char* name;
    std::optional<const char*> username;
    const char* initial;
};
class AvatarInitial : public testing::TestWithParam<InitialCase> {};

struct ResetCase {
    const char* name;
    double after;   // Unix seconds
    double reset;
};
class WeeklyReset : public testing::TestWithParam<ResetCase> {};

BoardRow row(std::int64_t rank, bool isMe = false)
{
    BoardRow r;
    r.rank = rank;
    r.isMe = isMe;
    return r;
}
std::vector<BoardRow> board(int count, int myPlace)
{
    std::vector<BoardRow> rows;
    for (int place = 1; place <= count; ++place)
        rows.push_back(row(place, place == myPlace));
    return rows;
}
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
    const std::optional<QString> name = c.username ? std::optional(QString::fromUtf8(*c.username)) : std::nullopt;
    EXPECT_EQ(FriendsFormat::initial(name), QString::fromUtf8(c.initial));
}

INSTANTIATE_TEST_SUITE_P(Cases, AvatarInitial,
                         testing::Values(InitialCase{"Plain", "mia", "M"}, InitialCase{"NoName", std::nullopt, "?"},
                                         InitialCase{"Empty", "", "?"}, InitialCase{"SharpS", "ßa", "SS"},
                                         InitialCase{"Accent", "e\xCC\x81lise", "E\xCC\x81"},
                                         InitialCase{"SkinTone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD" "bo", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"},
                                         InitialCase{"Markup", "<img src=x>", "<"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_TRUE(std::isnan(BoardRules::nextReset(Date{std::numeric_limits<double>::quiet_NaN()}).seconds));
    EXPECT_EQ(BoardRules::nextReset(Date{1e300}).seconds, 1e300);
}

TEST(ShortenedBoard, KeepsTheTopTenAndAppendsTheUserOnce)
{
    using R = std::vector<std::int64_t>;
    EXPECT_EQ(ranks(BoardRules::shortened({})), R{});
    EXPECT_EQ(ranks(BoardRules::shortened(board(7, 0))), (R{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(25, 15))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(25, 0))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(12, 3))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ranks(BoardRules::shortened(board(11, 11))), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<BoardRow> twice = board(14, 12);
    twice[13].isMe = true;
    EXPECT_EQ(ranks(BoardRules::shortened(twice)), (R{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
}

TEST(GroupedXP, FollowsTheLocaleGrouping)
{
    EXPECT_EQ(FriendsFormat::xp(1250, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("1,250 XP"));
    EXPECT_EQ(FriendsFormat::xp(1250, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1.250 XP"));
    EXPECT_EQ(FriendsFormat::xp(7, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("7 XP"));
    QLocale omitting(QLocale::English, QLocale::UnitedStates);
    omitting.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(FriendsFormat::xp(1234567, omitting), QStringLiteral("1,234,567 XP"));
}
