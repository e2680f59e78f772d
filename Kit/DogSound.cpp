/*
 * Knows one stored text, "pant", and gives nothing for any other.
 */
#include "Kit/DogSound.h"

const std::array<DogSound, 1> DogSound::allCases{DogSound::pant};

std::optional<DogSound> DogSound::fromRaw(std::string_view raw)
{
    if (raw == DogSound(pant).rawValue())
        return DogSound(pant);
    return std::nullopt;
}
