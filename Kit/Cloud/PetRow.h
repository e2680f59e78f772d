#pragma once

// A new pet row that the client writes to the service; always a photo pet.

#include "Kit/Cloud/PetChanges.h"
#include "Kit/Cloud/ServerPet.h"
#include "Kit/Pet/Species.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

struct PetRow {
    static constexpr ServerPet::Kind kind = ServerPet::Kind::photo;

    Uuid id;        // the library pet's
    Uuid ownerID;   // not written: the service takes the owner from the session
    QString name;
    Species species;
    bool isCutout;
    QString imagePath;   // where the picture is uploaded to

    // The same fields as an update, sent when a row with this id already exists.
    [[nodiscard]] PetChanges changes() const;
    // Exactly "id", "name", "species", "is_cutout" and "image_path".
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const PetRow&, const PetRow&) = default;
};
