#pragma once

// The built-in cartoon cat, shown while no photo pet is chosen. Drawn from simple shapes, so it needs
// no image file and stays sharp at any size.

#include "Kit/Pet/Species.h"

#include <QImage>

#include <optional>
#include <string_view>

namespace DefaultPet {

inline constexpr std::string_view name = "Dedur";
inline constexpr Species species = Species::cat;

// The cat drawn into a size × size bitmap and cropped to its visible pixels, so the result is a
// little smaller and not square; none when no bitmap can be made (a size of 0). Thread-safe.
[[nodiscard]] std::optional<QImage> image(int size);

}   // namespace DefaultPet
