// The UUID parser over any text: it accepts exactly the 8-4-4-4-12 hexadecimal form, agrees with
// Qt's reading of it, and what it accepts writes back as the same text.

#include "Kit/Uuid.h"
#include "fuzz/Fuzz.h"

#include <QString>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

bool isCanonicalForm(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Uuid> uuid = Uuid::parse(text);
    FUZZ_CHECK(uuid.has_value() == isCanonicalForm(text));
    // A QString holds the text as UTF-8 would decode it; only an ASCII text can be a UUID there too.
    const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    FUZZ_CHECK(Uuid::parse(wide) == uuid);
    if (!uuid)
        return 0;
    FUZZ_CHECK(uuid->lowerString() == lowered(text));
    FUZZ_CHECK(uuid->upper() == QString::fromLatin1(text.data(), 36).toUpper());
    FUZZ_CHECK(uuid->lower() == QString::fromStdString(uuid->lowerString()));
    FUZZ_CHECK(Uuid::parse(uuid->upperString()) == uuid);
    FUZZ_CHECK(uuid->toQUuid() == QUuid::fromString(wide));
    FUZZ_CHECK(Uuid::fromQUuid(uuid->toQUuid()) == *uuid);
    return 0;
}
