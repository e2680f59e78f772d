/*
 * Writes a pet update as JSON, starting from object() so that no fields give {}, not null.
 */
#include "Kit/Cloud/PetChanges.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

nlohmann::ordered_json PetChanges::toJson() const
{
    Ordered o = Ordered::object();
    put(o, "name", name);
    put(o, "species", species);
    put(o, "is_cutout", isCutout);
    put(o, "image_path", imagePath);
    return o;
}
