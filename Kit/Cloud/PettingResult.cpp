/*
 * Converts the answer to a petting report from and to JSON under the same four keys;
 * PetSync::apply copies its xp into the pet's record.
 */
#include "Kit/Cloud/PettingResult.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

PettingResult PettingResult::fromJson(const nlohmann::json& json)
{
    const Json& o = object(json);
    return PettingResult{uuid(o, "pet_id"), JsonRecord::integer(o, "xp_gained"), JsonRecord::integer(o, "xp"),
                         JsonRecord::integer(o, "level")};
}

nlohmann::ordered_json PettingResult::toJson() const
{
    Ordered o;
    o["xp"] = xp;
    o["level"] = level;
    o["pet_id"] = petID.upperString();
    o["xp_gained"] = xpGained;
    return o;
}
