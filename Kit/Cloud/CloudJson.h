#pragma once

// The JSON form shared by the cloud records: snake_case keys; records are written with their keys
// in a fixed order and read strictly. A missing or null optional reads as absent and an absent one
// is left out when writing; a required value that is missing, null or of the wrong type, an
// enumeration text outside its list or a UUID that is not one throws JsonRecord::DecodeError, so
// that the whole reply holding the record fails.

#include "Kit/Cloud/RawText.h"
#include "Kit/Date.h"
#include "Kit/JsonRecord.h"
#include "Kit/Pet/Species.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CloudJson {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// Throws unless the value is a JSON object.
const Json& object(const Json& value);

[[nodiscard]] Uuid uuid(const Json& object, std::string_view key);
[[nodiscard]] std::optional<Uuid> optionalUuid(const Json& object, std::string_view key);
[[nodiscard]] QString text(const Json& object, std::string_view key);
[[nodiscard]] std::optional<QString> optionalText(const Json& object, std::string_view key);
[[nodiscard]] Species species(const Json& object, std::string_view key);
[[nodiscard]] std::optional<Species> optionalSpecies(const Json& object, std::string_view key);
// An ISO 8601 date and time, with or without fractional seconds.
[[nodiscard]] std::optional<Date> optionalDate(const Json& object, std::string_view key);

// "2024-05-01T12:34:56Z", "2024-05-01T12:34:56.250+02:00": a full date and time with a zone
// ("Z" or ±hh:mm), seconds with or without a fraction; anything else is none.
[[nodiscard]] std::optional<Date> parseDate(std::string_view text);
// In UTC with milliseconds: "2024-05-01T10:34:56.250Z".
[[nodiscard]] std::string dateText(Date date);

template <class E>
[[nodiscard]] E enumValue(const Json& value)
{
    if (const std::optional<E> e = RawText::fromRaw<E>(JsonRecord::asString(value)))
        return *e;
    throw JsonRecord::DecodeError("unknown enumeration text");
}

template <class E>
[[nodiscard]] E enumField(const Json& object, std::string_view key)
{
    return enumValue<E>(JsonRecord::field(object, key));
}

template <class E>
[[nodiscard]] std::optional<E> optionalEnum(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return enumValue<E>(*it);
}

// A JSON array of records, every one of which must decode.
template <class Record>
[[nodiscard]] std::vector<Record> list(const Json& value)
{
    if (!value.is_array())
        throw JsonRecord::DecodeError("not a list");
    std::vector<Record> records;
    records.reserve(value.size());
    for (const Json& item : value)
        records.push_back(Record::fromJson(item));
    return records;
}

[[nodiscard]] std::string utf8(const QString& text);
[[nodiscard]] std::string raw(Species species);
template <class E>
[[nodiscard]] std::string raw(E value)
{
    return std::string(RawText::rawValue(value));
}

// Writers that leave an absent value out.
void put(Ordered& object, const char* key, const std::optional<QString>& value);
void put(Ordered& object, const char* key, const std::optional<Uuid>& value);
void put(Ordered& object, const char* key, const std::optional<std::int64_t>& value);
void put(Ordered& object, const char* key, const std::optional<bool>& value);
void put(Ordered& object, const char* key, const std::optional<Species>& value);
void put(Ordered& object, const char* key, const std::optional<Date>& value);
template <class E>
void put(Ordered& object, const char* key, const std::optional<E>& value)
{
    if (value)
        object[key] = raw(*value);
}

}   // namespace CloudJson
