#pragma once

// The kind of animal a pet is. Stored as its raw value; any other text is not a species.

#include <array>
#include <optional>
#include <string_view>

enum class Species { cat, dog, unknown };

namespace SpeciesText {

inline constexpr std::array<Species, 3> allCases{Species::cat, Species::dog, Species::unknown};

[[nodiscard]] constexpr std::string_view rawValue(Species s)
{
    switch (s) {
    case Species::cat:
        return "cat";
    case Species::dog:
        return "dog";
    case Species::unknown:
        break;
    }
    return "unknown";
}

[[nodiscard]] constexpr std::optional<Species> fromRaw(std::string_view raw)
{
    for (const Species s : allCases)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

}   // namespace SpeciesText
