/*
 * Turns a new pet row into its insert JSON or an equivalent full update; neither carries ownerID,
 * and the update also omits the id.
 */
#include "Kit/Cloud/PetRow.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

PetChanges PetRow::changes() const
{
    return PetChanges{name, species, isCutout, imagePath};
}

nlohmann::ordered_json PetRow::toJson() const
{
    Ordered o;
    o["id"] = id.upperString();
    o["name"] = utf8(name);
    o["species"] = raw(species);
    o["is_cutout"] = isCutout;
    o["image_path"] = utf8(imagePath);
    return o;
}
