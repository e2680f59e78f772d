#pragma once

// Numbers as files, records and summaries hold them: always in the C locale, whatever the user's
// locale, and never a non-finite value read from outside.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Numbers {

// Fixed notation with the given number of decimals ("%.2f" in the C locale).
[[nodiscard]] std::string fixed(double value, int decimals);
// The shortest text that reads back to the same double.
[[nodiscard]] std::string shortest(double value);
// The whole text must be one finite number ("1.5", "-2", "3e4"); "nan", "inf", spaces, a comma
// for the decimal point and trailing characters are refused.
[[nodiscard]] std::optional<double> parseDouble(std::string_view text);
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);

}   // namespace Numbers
