/*
 * Maps each purr sound to its stored text, label and sound file name through one table indexed by
 * the case's number, so rows and cases must keep the same order: cobble is 1 and reads the second
 * row.
 */
#include "Kit/PurrSound.h"

namespace {

struct Entry {
    std::string_view rawValue;
    std::string_view label;
};

// Indexed by the case.
constexpr std::array<Entry, 4> entries{{
    {"velour", "Steady"},
    {"cobble", "Gentle"},
    {"marram", "Cozy"},
    {"quince", "Sleepy"},
}};

}   // namespace

const std::array<PurrSound, 4> PurrSound::allCases{PurrSound::velour, PurrSound::cobble, PurrSound::marram, PurrSound::quince};

std::optional<PurrSound> PurrSound::fromRaw(std::string_view raw)
{
    // The match is exact, so "Velour" with a capital reads as nothing.
    for (const PurrSound s : allCases)
        if (s.rawValue() == raw)
            return s;
    return std::nullopt;
}

std::string_view PurrSound::rawValue() const
{
    return entries[static_cast<std::size_t>(m_case)].rawValue;
}

std::string_view PurrSound::label() const
{
    return entries[static_cast<std::size_t>(m_case)].label;
}

std::string PurrSound::resource() const
{
    return "purr-" + std::string(rawValue());
}
