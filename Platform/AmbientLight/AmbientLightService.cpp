/*
 * Takes one reading through a temporary AmbientLightReader, whose destructor closes the files
 * again.
 */
#include "Platform/AmbientLight/AmbientLightService.h"

#include "Platform/AmbientLight/AmbientLightReader.h"

namespace Platform {

std::optional<double> AmbientLightService::lux() const
{
    return AmbientLightReader(*this).lux();
}

}   // namespace Platform
