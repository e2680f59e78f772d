#pragma once

// JSON records on disk: written pretty-printed with sorted keys and atomically (beside, then
// renamed), so that a crash leaves the old record or the new one, never half of one. A record that
// cannot be read or decoded counts as absent. Decoding is strict: a value of the wrong type makes
// the whole record undecodable, and so does a non-finite number.

#include "Kit/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace JsonRecord {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws std::filesystem::filesystem_error when the record cannot be written, also when it would be
// too large to read back ("record too large"); the old file then stays.
void write(const std::filesystem::path& path, const nlohmann::json& record);
// Writes bytes atomically in the same way.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// The parsed file, or nothing when it is missing, not a regular file, unreadable, too large or not JSON.
[[nodiscard]] std::optional<nlohmann::json> read(const std::filesystem::path& path);
[[nodiscard]] std::string pretty(const nlohmann::json& record);

// Strict field readers for decoders; each throws DecodeError. An optional field may be absent or null.
[[nodiscard]] const nlohmann::json& field(const nlohmann::json& object, std::string_view key);
[[nodiscard]] double number(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::int64_t integer(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::string string(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
[[nodiscard]] bool boolean(const nlohmann::json& object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBoolean(const nlohmann::json& object, std::string_view key);
[[nodiscard]] double asNumber(const nlohmann::json& value);
[[nodiscard]] std::int64_t asInteger(const nlohmann::json& value);
[[nodiscard]] std::string asString(const nlohmann::json& value);
// A UUID's text, strictly as Uuid::parse reads it.
[[nodiscard]] Uuid asUuid(const nlohmann::json& value);

// Runs a decoder over an object; any DecodeError or JSON error makes the result absent.
template <class Decoder>
auto decode(const nlohmann::json& value, Decoder&& decoder) -> std::optional<decltype(decoder(value))>
{
    if (!value.is_object())
        return std::nullopt;
    try {
        return decoder(value);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}   // namespace JsonRecord
