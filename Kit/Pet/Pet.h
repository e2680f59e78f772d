#pragma once

// One pet of the pet library, stored as "pet.json" beside its picture.

#include "Kit/Date.h"
#include "Kit/Pet/Species.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

struct Pet {
    Uuid id;                 // its upper-case text names the pet's folder
    QString name;
    Date created;            // the library lists pets oldest first
    bool isCutout;           // the animal lifted off its background, else the whole photo
    Species species;
    std::set<Uuid> owners;   // the accounts it belongs to; empty when stored while nobody was signed in

    [[nodiscard]] nlohmann::json toJson() const;
    // "id", "name", "created" and "isCutout" are required; a missing or null "species" reads as
    // unknown and missing or null "owners" as none. A wrong type, a species text that is none of
    // the three or an id that is not a UUID makes the record unreadable.
    [[nodiscard]] static std::optional<Pet> fromJson(const nlohmann::json& json);

    friend bool operator==(const Pet&, const Pet&) = default;
};
