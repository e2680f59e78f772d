// The number helpers over any text: what they accept is what strtod in the C locale reads from the
// whole text, finite, and every double they write reads back the same.

#include "Kit/Numbers.h"
#include "fuzz/Fuzz.h"

#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Made once and kept for the life of the process, so that the reference readings don't depend on
// the locale the process runs in.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    FUZZ_CHECK(locale != nullptr);
    return locale;
}

// Checks one direction only: text that parseDouble refuses is let through, even where strtod would
// read it.
void parsesAsStrtod(std::string_view text)
{
    const std::optional<double> value = Numbers::parseDouble(text);
    if (!value)
        return;
    FUZZ_CHECK(std::isfinite(*value));
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    const std::string copy(text);
    char* end = nullptr;
    const double reference = strtod_l(copy.c_str(), &end, cLocale());
    FUZZ_CHECK(end == copy.c_str() + copy.size());
    // Comparing bits tells -0.0 from 0.0, which == would take as equal.
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(reference) == std::bit_cast<std::uint64_t>(*value));
}

void integerAsStrtoll(std::string_view text)
{
    const std::optional<std::int64_t> value = Numbers::parseInteger(text);
    if (!value)
        return;
    const std::string copy(text);
    char* end = nullptr;
    // strtoll_l sets errno on overflow but never clears it. For 9223372036854775808 it returns the
    // largest value with ERANGE, which the check below refuses.
    errno = 0;
    const long long reference = strtoll_l(copy.c_str(), &end, 10, cLocale());
    FUZZ_CHECK(errno == 0 && end == copy.c_str() + copy.size() && reference == *value);
    FUZZ_CHECK(Numbers::parseInteger(std::to_string(*value)) == value);
}

void writesReadBack(double value)
{
    // Runs for infinities and NaN too, though their text is not checked.
    const std::string text = Numbers::shortest(value);
    if (!std::isfinite(value))
        return;
    const std::optional<double> back = Numbers::parseDouble(text);
    FUZZ_CHECK(back && std::bit_cast<std::uint64_t>(*back) == std::bit_cast<std::uint64_t>(value));
    for (const int decimals : {0, 2, 17}) {
        const std::optional<double> fixed = Numbers::parseDouble(Numbers::fixed(value, decimals));
        // Allows half a unit of the last decimal: 3.14159 at two decimals gives 3.14, off by
        // 0.00159 where 0.005 is allowed. The term relative to the value covers double rounding,
        // which outweighs the first at 17 decimals.
        FUZZ_CHECK(fixed && std::abs(*fixed - value) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::abs(value) * 1e-15);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parsesAsStrtod(text);
    integerAsStrtoll(text);
    // The first eight bytes taken as a double reach bit patterns that text rarely gives, such as
    // NaN and subnormals; memcpy because the input may be unaligned.
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        writesReadBack(value);
    }
    if (const std::optional<double> parsed = Numbers::parseDouble(text))
        writesReadBack(*parsed);
    return 0;
}
