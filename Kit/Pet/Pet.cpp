/*
 * Codes a pet as a JSON object and reads it back, with both directions sharing the same keys.
 */
#include "Kit/Pet/Pet.h"

#include "Kit/JsonRecord.h"

nlohmann::json Pet::toJson() const
{
    // Made an array up front, so a pet without owners is stored as [] and not as null.
    nlohmann::json ownerTexts = nlohmann::json::array();
    for (const Uuid& owner : owners)
        ownerTexts.push_back(owner.upperString());
    // Each element is a pair led by a string, which makes nlohmann build an object rather than an
    // array.
    return {
        {"id", id.upperString()},
        {"name", name.toStdString()},
        {"created", created.seconds},
        {"isCutout", isCutout},
        {"species", std::string(SpeciesText::rawValue(species))},
        {"owners", ownerTexts},
    };
}

std::optional<Pet> Pet::fromJson(const nlohmann::json& json)
{
    return JsonRecord::decode(json, [](const nlohmann::json& o) {
        Species species = Species::unknown;
        if (const std::optional<std::string> raw = JsonRecord::optionalString(o, "species")) {
            const std::optional<Species> s = SpeciesText::fromRaw(*raw);
            if (!s)
                throw JsonRecord::DecodeError("unknown species");
            species = *s;
        }
        std::set<Uuid> owners;
        if (const auto it = o.find("owners"); it != o.end() && !it->is_null()) {
            if (!it->is_array())
                throw JsonRecord::DecodeError("owners is not a list");
            // The set drops an owner listed twice.
            for (const nlohmann::json& owner : *it)
                owners.insert(JsonRecord::asUuid(owner));
        }
        // Aggregate initialization: the values must stay in the order of Pet's fields.
        return Pet{JsonRecord::asUuid(JsonRecord::field(o, "id")), QString::fromStdString(JsonRecord::string(o, "name")),
                   Date{JsonRecord::number(o, "created")}, JsonRecord::boolean(o, "isCutout"), species, std::move(owners)};
    });
}
