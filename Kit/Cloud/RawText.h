#pragma once

// The raw texts of the cloud enumerations: what the service sends and is sent, compared exactly
// (case matters). Each enumeration lists its cases, in order, in a specialisation of Cases.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace RawText {

template <class E>
struct Cases;   // static constexpr std::array<std::pair<E, std::string_view>, N> all;

template <class E>
[[nodiscard]] constexpr std::string_view rawValue(E value)
{
    for (const auto& [e, text] : Cases<E>::all)
        if (e == value)
            return text;
    return {};
}

template <class E>
[[nodiscard]] constexpr std::optional<E> fromRaw(std::string_view text)
{
    for (const auto& [e, raw] : Cases<E>::all)
        if (raw == text)
            return e;
    return std::nullopt;
}

template <class E>
[[nodiscard]] constexpr auto allCases()
{
    std::array<E, Cases<E>::all.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = Cases<E>::all[i].first;
    return cases;
}

}   // namespace RawText
