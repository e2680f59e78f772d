#pragma once

// The purr loops a cat (or a pet of unknown kind) can make while petted, in the order the sound
// picker shows them. Stored as the raw value, which is also the sound's identity.

#include <array>
#include <optional>
#include <string>
#include <string_view>

class PurrSound {
public:
    enum Case { velour, cobble, marram, quince };

    constexpr PurrSound(Case c) : m_case(c) {}   // implicit: a case stands wherever a sound is expected

    static const std::array<PurrSound, 4> allCases;
    [[nodiscard]] static std::optional<PurrSound> fromRaw(std::string_view raw);

    constexpr operator Case() const { return m_case; }
    [[nodiscard]] std::string_view rawValue() const;
    [[nodiscard]] std::string_view id() const { return rawValue(); }
    [[nodiscard]] std::string_view label() const;
    // The base name of the sound file: "purr-" and the raw value.
    [[nodiscard]] std::string resource() const;

private:
    Case m_case;
};
