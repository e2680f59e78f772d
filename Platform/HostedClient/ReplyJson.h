#pragma once

// How the client reads members of the service's JSON replies: a member of the wrong type reads as
// absent.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace Platform::ReplyJson {

inline std::optional<std::string> text(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// An unsigned one past the signed range is held at the largest signed value.
inline std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned())
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(it->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    return it->get<std::int64_t>();
}

}   // namespace Platform::ReplyJson
