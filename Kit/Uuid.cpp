/*
 * Converts between a UUID's 16 bytes and its dashed text, and to and from QUuid. Parsing checks
 * the length first and then each character by its position, so a failure anywhere gives no value
 * rather than a partial one. Bytes are held in the order in which they are written, which lets
 * text(), the QUuid conversions and the hash share one array.
 */
#include "Kit/Uuid.h"

#include <cstring>

namespace {

constexpr std::size_t textLength = 36;

bool isDash(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}   // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != textLength)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < textLength; ++i) {
        if (isDash(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int v = hexValue(text[i]);
        if (v < 0)
            return std::nullopt;
        // The first digit of a pair fills the high half and the second the low half: "a7" gives
        // 0xA0, then 0xA7. The 36 characters less 4 dashes leave 32 digits, so the index stays
        // below 16.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(const QString& text)
{
    // Non-Latin-1 characters become '?', which the parser refuses.
    const QByteArray latin = text.toLatin1();
    return parse(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

Uuid Uuid::random()
{
    return fromQUuid(QUuid::createUuid());
}

Uuid Uuid::fromQUuid(const QUuid& uuid)
{
    // The RFC 4122 form is 16 bytes, most significant first, the same order parse() produces.
    const QByteArray raw = uuid.toRfc4122();
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), raw.constData(), bytes.size());
    return Uuid(bytes);
}

QUuid Uuid::toQUuid() const
{
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(m_bytes.data()), 16));
}

std::string Uuid::text(bool upperCase) const
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(textLength);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which puts them at characters 8, 13, 18 and 23,
        // where isDash() expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[m_bytes[i] >> 4]);
        out.push_back(digits[m_bytes[i] & 0xF]);
    }
    return out;
}

std::string Uuid::upperString() const
{
    return text(true);
}

std::string Uuid::lowerString() const
{
    return text(false);
}

QString Uuid::upper() const
{
    return QString::fromLatin1(text(true));
}

QString Uuid::lower() const
{
    return QString::fromLatin1(text(false));
}

std::size_t std::hash<Uuid>::operator()(const Uuid& u) const noexcept
{
    // Each step multiplies what came before, so the order of the bytes counts; overflow wraps
    // harmlessly in an unsigned type.
    std::size_t h = 0;
    for (const std::uint8_t b : u.bytes())
        h = h * 131 + b;
    return h;
}
