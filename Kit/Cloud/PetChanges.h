#pragma once

// A partial update of one pet row: an absent field leaves the server's column as it is.

#include "Kit/Pet/Species.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct PetChanges {
    std::optional<QString> name{};
    std::optional<Species> species{};
    std::optional<bool> isCutout{};
    std::optional<QString> imagePath{};

    // Only the present fields; with none, an empty object.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const PetChanges&, const PetChanges&) = default;
};
