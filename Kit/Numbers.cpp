/*
 * Converts through std::to_chars and std::from_chars, which ignore the locale, and turns their
 * error codes into a fallback text or an absent value.
 */
#include "Kit/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Numbers {

std::string fixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, which leaves room for about 200
    // decimals; what does not fit falls back to the shortest form.
    std::array<char, 512> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return shortest(value);
    return {buffer.data(), end};
}

std::string shortest(double value)
{
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

std::optional<double> parseDouble(std::string_view text)
{
    // from_chars refuses a leading '+', which strtod and JSON writers of other systems accept.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its plus and be read as -5.
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at "1.5kg" after the 5, and it accepts "inf".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}   // namespace Numbers
