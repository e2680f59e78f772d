#pragma once

// One row of a leaderboard, as the service ranks it. A board is its rows in the service's order.

#include "Kit/Cloud/ServerPet.h"
#include "Kit/Pet/Species.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct BoardRow {
    std::optional<std::int64_t> rank{};   // 1 for the first
    std::optional<Uuid> userID{};
    std::optional<QString> username{};
    bool isMe = false;
    std::int64_t xp = 0;   // the week's XP, or the pet's XP on the top-pet board
    std::optional<std::int64_t> level{};
    std::optional<Uuid> petID{};
    std::optional<QString> petName{};
    std::optional<ServerPet::Kind> avatarKind{};
    std::optional<Species> avatarSpecies{};
    std::optional<QString> avatarPath{};
    std::optional<QString> avatarVersion{};

    // A pet standing for the pictured one, for loading its picture by path and version; only for a
    // photo avatar with a path. Without a user ID its id is a fresh random one on every call.
    [[nodiscard]] std::optional<ServerPet> avatarPet() const;

    // "xp" and "is_me" are required; a present avatar kind or species must be one of its texts.
    [[nodiscard]] static BoardRow fromJson(const nlohmann::json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const BoardRow&, const BoardRow&) = default;
};
