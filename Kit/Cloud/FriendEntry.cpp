/*
 * Converts a FriendEntry to and from JSON with the CloudJson helpers; a malformed field throws,
 * and an absent username or date is not written.
 */
#include "Kit/Cloud/FriendEntry.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

FriendEntry FriendEntry::fromJson(const nlohmann::json& json)
{
    // Checked first, before any field is looked up.
    const Json& o = object(json);
    return FriendEntry{uuid(o, "user_id"), optionalText(o, "username"), enumField<Status>(o, "status"),
                       optionalDate(o, "since")};
}

nlohmann::ordered_json FriendEntry::toJson() const
{
    Ordered o = Ordered::object();
    put(o, "username", username);
    o["status"] = raw(status);
    put(o, "since", since);
    o["user_id"] = userID.upperString();
    return o;
}
