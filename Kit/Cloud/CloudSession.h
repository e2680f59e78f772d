#pragma once

// The signed-in user as the backend reports it.

#include "Kit/Uuid.h"

#include <QString>

#include <optional>

struct CloudSession {
    Uuid userID;
    std::optional<QString> email{};   // when the service holds one

    friend bool operator==(const CloudSession&, const CloudSession&) = default;
};
