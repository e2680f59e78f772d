#pragma once

// The signed-in account's own profile row.

#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct Profile {
    Uuid id;
    std::optional<QString> username{};   // absent until one is claimed
    std::int64_t petSlots = 0;         // granted by the service; carried, never decided on here
    bool usernameRemoved = false;      // the last username broke the rules and was taken away

    // "id" and "pet_slots" are required; a missing or null "username_removed" reads as false.
    [[nodiscard]] static Profile fromJson(const nlohmann::json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const Profile&, const Profile&) = default;
};
