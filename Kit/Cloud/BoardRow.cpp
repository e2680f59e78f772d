/*
 * Reads and writes one leaderboard row as JSON, and derives from it the pet through which its
 * picture is loaded.
 */
#include "Kit/Cloud/BoardRow.h"

#include "Kit/Cloud/CloudJson.h"

using namespace CloudJson;

std::optional<ServerPet> BoardRow::avatarPet() const
{
    if (avatarKind != ServerPet::Kind::photo || !avatarPath)
        return std::nullopt;
    // The random id is drawn even when the row has a user ID, because value_or evaluates its
    // argument first; it is then discarded.
    return ServerPet{userID.value_or(Uuid::random()), ServerPet::Kind::photo, QString(), Species::unknown, true,
                     avatarPath, 0, avatarVersion};
}

BoardRow BoardRow::fromJson(const nlohmann::json& json)
{
    const Json& o = object(json);
    // The values are matched to the fields by position, so this order must follow the declaration;
    // swapping the two last texts would still compile.
    return BoardRow{JsonRecord::optionalInteger(o, "rank"),
                    optionalUuid(o, "user_id"),
                    optionalText(o, "username"),
                    JsonRecord::boolean(o, "is_me"),
                    JsonRecord::integer(o, "xp"),
                    JsonRecord::optionalInteger(o, "level"),
                    optionalUuid(o, "pet_id"),
                    optionalText(o, "pet_name"),
                    optionalEnum<ServerPet::Kind>(o, "avatar_kind"),
                    optionalSpecies(o, "avatar_species"),
                    optionalText(o, "avatar_path"),
                    optionalText(o, "avatar_version")};
}

nlohmann::ordered_json BoardRow::toJson() const
{
    // Keys come out in the order they are added here, which differs from the order of the fields.
    Ordered o;
    put(o, "rank", rank);
    put(o, "username", username);
    o["xp"] = xp;
    put(o, "level", level);
    put(o, "user_id", userID);
    o["is_me"] = isMe;
    put(o, "pet_id", petID);
    put(o, "pet_name", petName);
    put(o, "avatar_kind", avatarKind);
    put(o, "avatar_species", avatarSpecies);
    put(o, "avatar_path", avatarPath);
    put(o, "avatar_version", avatarVersion);
    return o;
}
