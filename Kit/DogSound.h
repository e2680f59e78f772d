#pragma once

// The sound a dog makes while petted; there is one, and every stored text reads as it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

class DogSound {
public:
    enum Case { pant };

    constexpr DogSound(Case c) : m_case(c) {}   // implicit: a case stands wherever a sound is expected

    static const std::array<DogSound, 1> allCases;
    [[nodiscard]] static std::optional<DogSound> fromRaw(std::string_view raw);

    constexpr operator Case() const { return m_case; }
    [[nodiscard]] std::string_view rawValue() const { return "pant"; }
    [[nodiscard]] std::string_view id() const { return rawValue(); }
    [[nodiscard]] std::string_view label() const { return "Panting"; }
    [[nodiscard]] std::string resource() const { return "dog-pant"; }

private:
    Case m_case;
};
