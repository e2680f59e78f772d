/*
 * Maps a profile row between JSON and Profile under the same four keys both ways; a key renamed in
 * one direction must be renamed in the other and in the column list that SupabaseBackend requests.
 */
#include "Kit/Cloud/Profile.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

Profile Profile::fromJson(const nlohmann::json& json)
{
    const Json& o = object(json);
    return Profile{uuid(o, "id"), optionalText(o, "username"), JsonRecord::integer(o, "pet_slots"),
                   JsonRecord::optionalBoolean(o, "username_removed").value_or(false)};
}

nlohmann::ordered_json Profile::toJson() const
{
    Ordered o;
    o["id"] = id.upperString();
    put(o, "username", username);
    o["pet_slots"] = petSlots;
    o["username_removed"] = usernameRemoved;
    return o;
}
