#include "Kit/Numbers.h"

#include "tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

struct ParseCase { const char* text; std::optional<double> value; };
class NumbersParse : public testing::TestWithParam<ParseCase> {};

TEST_P(NumbersParse, TakesOnlyOneWholeFiniteNumber)
{
    EXPECT_EQ(Numbers::parseDouble(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumbersParse, testing::Values(
    ParseCase{"1.5", 1.5}, ParseCase{"-2", -2.0}, ParseCase{"+3e2", 300.0}, ParseCase{"0.25", 0.25},
    ParseCase{"", std::nullopt}, ParseCase{"nan", std::nullopt}, ParseCase{"inf", std::nullopt},
    ParseCase{"-infinity", std::nullopt}, ParseCase{"1e999", std::nullopt}, ParseCase{"1,5", std::nullopt},
    ParseCase{" 1", std::nullopt}, ParseCase{"1 ", std::nullopt}, ParseCase{"2x", std::nullopt},
    ParseCase{"+-1", std::nullopt}));

// A German or French user's printf writes "1,50"; files must not change with the locale.
class NumbersUnderLocale : public CommaLocale {};

TEST_F(NumbersUnderLocale, FormatsAndParsesWithAPoint)
{
    EXPECT_EQ(Numbers::fixed(1.5, 2), "1.50");
    EXPECT_EQ(Numbers::fixed(-0.04, 1), "-0.0");
    EXPECT_EQ(Numbers::fixed(12345.678, 1), "12345.7");
    EXPECT_EQ(Numbers::shortest(0.1), "0.1");
    EXPECT_EQ(Numbers::parseDouble("1.25"), 1.25);
    EXPECT_EQ(Numbers::parseInteger("-42"), -42);
    EXPECT_EQ(Numbers::parseInteger("4.2"), std::nullopt);
}
