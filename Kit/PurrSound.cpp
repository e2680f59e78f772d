#include "Kit/PurrSound.h"

const std::array<PurrSound, 4> PurrSound::allCases{PurrSound::velour, PurrSound::cobble, PurrSound::marram, PurrSound::quince};

std::optional<PurrSound> PurrSound::fromRaw(std::string_view raw)
{
    for (const PurrSound s : allCases)
        if (s.rawValue() == raw)
            return s;
    return std::nullopt;
}

std::string_view PurrSound::rawValue() const
{
    switch (m_case) {
    case velour:
        return "velour";
    case cobble:
        return "cobble";
    case marram:
        return "marram";
    case quince:
        break;
    }
    return "quince";
}

std::string_view PurrSound::label() const
{
    switch (m_case) {
    case velour:
        return "Steady";
    case cobble:
        return "Gentle";
    case marram:
        return "Cozy";
    case quince:
        break;
    }
    return "Sleepy";
}

std::string PurrSound::resource() const
{
    return "purr-" + std::string(rawValue());
}
