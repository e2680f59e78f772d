/*
 * Checks that Uuid accepts only the dashed text form of 36 characters, in either case of letters,
 * and that it converts back to text and to QUuid without loss. A table of inputs runs through both
 * overloads of parse, so the std::string and QString paths can't drift apart.
 */
#include "Kit/Uuid.h"

#include <gtest/gtest.h>

#include <string>

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct ParseCase { const char* name; const char* text; bool valid; };
class UuidParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UuidParse, AcceptsOnlyThe36CharacterForm)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(Uuid::parse(std::string(c.text)).has_value(), c.valid);
    EXPECT_EQ(Uuid::parse(QString::fromUtf8(c.text)).has_value(), c.valid);
}

// Several of the bad inputs are 36 characters long, such as DashMoved, NotHex and Spaces, so a
// check of the length alone would let them in. NonAscii has 36 characters as a QString but 37
// bytes as a std::string.
INSTANTIATE_TEST_SUITE_P(Cases, UuidParse, testing::Values(
    ParseCase{"Upper", "0F8FAD5B-D9CB-469F-A165-70867728950E", true},
    ParseCase{"Lower", "0f8fad5b-d9cb-469f-a165-70867728950e", true},
    ParseCase{"Mixed", "0f8fAD5B-d9cb-469F-a165-70867728950e", true},
    ParseCase{"Braces", "{0F8FAD5B-D9CB-469F-A165-70867728950E}", false},
    ParseCase{"NoDashes", "0F8FAD5BD9CB469FA16570867728950E", false},
    ParseCase{"DashMoved", "0F8FAD5-BD9CB-469F-A165-70867728950E", false},
    ParseCase{"NotHex", "0F8FAD5B-D9CB-469F-A165-70867728950G", false},
    ParseCase{"TooLong", "0F8FAD5B-D9CB-469F-A165-70867728950E0", false},
    ParseCase{"Spaces", " 0F8FAD5B-D9CB-469F-A165-70867728950", false},
    ParseCase{"PathLike", "../../../../../../../../../etc/passw", false},
    ParseCase{"NonAscii", "0F8FAD5B-D9CB-469F-A165-70867728950\xc3\xa9", false},
    ParseCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuidTest, WritesBothCasesAndRoundTrips)
{
    const auto u = Uuid::parse(std::string("0f8fAD5B-d9cb-469F-a165-70867728950e"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->upper(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(u->lowerString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(Uuid::parse(u->upper()), u);
    EXPECT_EQ(Uuid::fromQUuid(u->toQUuid()), *u);
    EXPECT_EQ(u->toQUuid().toString(QUuid::WithoutBraces), u->lower());
}

TEST(UuidTest, RandomOnesDiffer)
{
    EXPECT_NE(Uuid::random(), Uuid::random());
}
