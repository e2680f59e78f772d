#pragma once

// A UUID that was parsed strictly or made at random. It is the only thing that may become a
// file-name component, so its text can never hold a path separator or dots.
// Upper case in keys, folder names and JSON; lower case in database filters and storage paths.

#include <QString>
#include <QUuid>

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class Uuid {
public:
    // Exactly 36 characters in the 8-4-4-4-12 pattern, hexadecimal digits of either case;
    // braces, spaces and every other spelling are refused.
    static std::optional<Uuid> parse(std::string_view text);
    static std::optional<Uuid> parse(const QString& text);
    static Uuid random();
    static Uuid fromQUuid(const QUuid& uuid);

    [[nodiscard]] QString upper() const;
    [[nodiscard]] QString lower() const;
    [[nodiscard]] std::string upperString() const;
    [[nodiscard]] std::string lowerString() const;
    [[nodiscard]] QUuid toQUuid() const;
    [[nodiscard]] const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}
    [[nodiscard]] std::string text(bool upperCase) const;

    std::array<std::uint8_t, 16> m_bytes{};
};

template <>
struct std::hash<Uuid> {
    std::size_t operator()(const Uuid& u) const noexcept;
};
