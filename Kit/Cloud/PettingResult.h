#pragma once

// The service's answer for one pet that a petting report credited.

#include "Kit/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>

struct PettingResult {
    Uuid petID;
    std::int64_t xpGained;   // added by this report
    std::int64_t xp;         // the pet's total after it
    std::int64_t level;      // as the service computes it

    // Every key is required.
    [[nodiscard]] static PettingResult fromJson(const nlohmann::json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const PettingResult&, const PettingResult&) = default;
};
