#pragma once

// One hand of the hand library, stored as "hand.json" beside its painted picture.

#include "Kit/Date.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct Hand {
    Uuid id;                              // its upper-case text names the hand's folder
    QString name;
    Date created;                         // the library lists hands oldest first
    std::optional<std::int64_t> painter;  // the painter version that drew "image.png"; none without a profile

    // The "painter" key is left out when there is no version.
    [[nodiscard]] nlohmann::json toJson() const;
    // "id", "name" and "created" are required; a missing or null "painter" reads as none. A wrong
    // type or an id that is not a UUID makes the record unreadable.
    [[nodiscard]] static std::optional<Hand> fromJson(const nlohmann::json& json);

    friend bool operator==(const Hand&, const Hand&) = default;
};
