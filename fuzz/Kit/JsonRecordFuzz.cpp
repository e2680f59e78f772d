// The record reader and the decoders over any file: a record reads as the JSON parser reads it,
// the field readers fail only with DecodeError, a decoded pet or mood codes back to itself, and
// what is written reads back the same.

#include "Kit/JsonRecord.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/Pet.h"
#include "fuzz/Fuzz.h"

#include <cmath>
#include <string_view>

namespace {

// Runs one field reader; true when it decoded.
template <class Reader>
bool reads(Reader&& reader)
{
    try {
        static_cast<void>(reader());
        return true;
    } catch (const JsonRecord::DecodeError&) {
        return false;
    }
}

void fieldReadersAreStrict(const nlohmann::json& object)
{
    using namespace JsonRecord;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& value = it.value();
        FUZZ_CHECK(reads([&] { return number(object, key); }) == (value.is_number() && std::isfinite(value.get<double>())));
        FUZZ_CHECK(reads([&] { return string(object, key); }) == value.is_string());
        FUZZ_CHECK(reads([&] { return boolean(object, key); }) == value.is_boolean());
        if (reads([&] { return integer(object, key); }))
            FUZZ_CHECK(value.is_number() && static_cast<double>(integer(object, key)) == value.get<double>());
        for (const bool optional : {reads([&] { return optionalNumber(object, key); }),
                                    reads([&] { return optionalInteger(object, key); }),
                                    reads([&] { return optionalString(object, key); }),
                                    reads([&] { return optionalBoolean(object, key); })})
            FUZZ_CHECK(optional || !value.is_null());
    }
    FUZZ_CHECK(!reads([&] { return field(object, "\x01 not a key"); }));
}

template <class Value>
void codesBack(const nlohmann::json& record)
{
    if (const std::optional<Value> value = Value::fromJson(record))
        FUZZ_CHECK(Value::fromJson(value->toJson()) == value);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    const std::optional<nlohmann::json> record = JsonRecord::read(folder.write("record.json", data, size));
    const nlohmann::json parsed = nlohmann::json::parse(data, data + size, nullptr, false);
    FUZZ_CHECK(record.has_value() == !parsed.is_discarded());
    if (!record)
        return 0;
    FUZZ_CHECK(*record == parsed);
    if (record->is_object())
        fieldReadersAreStrict(*record);
    codesBack<Pet>(*record);
    codesBack<Mood>(*record);
    const std::filesystem::path written = folder.path() / "written.json";
    JsonRecord::write(written, *record);
    FUZZ_CHECK(JsonRecord::read(written) == record);
    return 0;
}
