#pragma once

// The server's record of one pet, of the user's own account or of a friend's. Its JSON form is
// also the form of the copy of the server's pets kept on this machine.

#include "Kit/Cloud/Level.h"
#include "Kit/Cloud/RawText.h"
#include "Kit/Pet/Species.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct ServerPet {
    enum class Kind {
        defaultPet,   // "default": the account's record of the built-in pet
        photo,        // "photo": a pet made from one of the user's photos
    };

    Uuid id;   // a photo pet's is the library pet's
    Kind kind;
    QString name;
    Species species;
    bool isCutout;
    std::optional<QString> imagePath{};      // "<owner>/<pet>.png" in lower case; absent without a stored picture
    std::int64_t xp;
    std::optional<QString> imageVersion{};   // opaque; only compared, and keys cached copies of the picture

    [[nodiscard]] Level level() const { return Level(xp); }

    // Every key but "image_path" and "image_version" is required.
    [[nodiscard]] static ServerPet fromJson(const nlohmann::json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const ServerPet&, const ServerPet&) = default;
};

template <>
struct RawText::Cases<ServerPet::Kind> {
    static constexpr std::array<std::pair<ServerPet::Kind, std::string_view>, 2> all{{
        {ServerPet::Kind::defaultPet, "default"},
        {ServerPet::Kind::photo, "photo"},
    }};
};
