/*
 * Maps a pet record between JSON and ServerPet under the same eight keys in both directions.
 */
#include "Kit/Cloud/ServerPet.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

ServerPet ServerPet::fromJson(const nlohmann::json& json)
{
    const Json& o = object(json);
    // Aggregate initialisation goes by position, so these reads must keep the order in which
    // ServerPet declares its fields. species() is qualified because the member of that name would
    // hide it.
    return ServerPet{uuid(o, "id"),
                     enumField<Kind>(o, "kind"),
                     text(o, "name"),
                     CloudJson::species(o, "species"),
                     JsonRecord::boolean(o, "is_cutout"),
                     optionalText(o, "image_path"),
                     JsonRecord::integer(o, "xp"),
                     optionalText(o, "image_version")};
}

nlohmann::ordered_json ServerPet::toJson() const
{
    Ordered o;
    o["id"] = id.upperString();
    o["kind"] = raw(kind);
    o["name"] = utf8(name);
    o["species"] = raw(species);
    o["xp"] = xp;
    o["is_cutout"] = isCutout;
    put(o, "image_path", imagePath);
    put(o, "image_version", imageVersion);
    return o;
}
