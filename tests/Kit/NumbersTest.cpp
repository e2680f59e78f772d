/*
 * Checks that numbers are turned into text and back in one fixed form. Parsing takes the whole
 * text or nothing, and the second half repeats the basic cases under a locale with a decimal
 * comma, where functions that follow the locale would give other results.
 */
#include "Kit/Numbers.h"

#include "tests/CommaLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// An empty value means that the text must be rejected.
struct NumberCase { const char* name; const char* text; std::optional<double> value; };
class NumbersParse : public testing::TestWithParam<NumberCase> {};

}   // namespace

TEST_P(NumbersParse, TakesOnlyOneWholeFiniteNumber)
{
    EXPECT_EQ(Numbers::parseDouble(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumbersParse, testing::Values(
    NumberCase{"Decimal", "1.5", 1.5}, NumberCase{"Negative", "-2", -2.0}, NumberCase{"SignedExponent", "+3e2", 300.0},
    NumberCase{"Quarter", "0.25", 0.25}, NumberCase{"Empty", "", std::nullopt}, NumberCase{"NotANumber", "nan", std::nullopt},
    NumberCase{"Infinite", "inf", std::nullopt}, NumberCase{"NegativeInfinity", "-infinity", std::nullopt},
    NumberCase{"OutOfRange", "1e999", std::nullopt}, NumberCase{"DecimalComma", "1,5", std::nullopt},
    NumberCase{"LeadingBlank", " 1", std::nullopt}, NumberCase{"TrailingBlank", "1 ", std::nullopt},
    NumberCase{"TextAfter", "2x", std::nullopt}, NumberCase{"TwoSigns", "+-1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A German or French user's printf writes "1,50"; files must not change with the locale.
class NumbersUnderLocale : public CommaLocale {};

TEST_F(NumbersUnderLocale, FormatsAndParsesWithAPoint)
{
    EXPECT_EQ(Numbers::fixed(1.5, 2), "1.50");
    // The value rounds to zero but keeps its sign.
    EXPECT_EQ(Numbers::fixed(-0.04, 1), "-0.0");
    EXPECT_EQ(Numbers::fixed(12345.678, 1), "12345.7");
    // The fewest digits that read back as the same double, not 0.1000000000000000055.
    EXPECT_EQ(Numbers::shortest(0.1), "0.1");
    EXPECT_EQ(Numbers::parseDouble("1.25"), 1.25);
    EXPECT_EQ(Numbers::parseInteger("-42"), -42);
    // The text is refused as a whole; it is not cut to 4 at the point.
    EXPECT_EQ(Numbers::parseInteger("4.2"), std::nullopt);
}
