/*
 * Turns a hand into a JSON record and back, so the keys and value types must match in both
 * directions.
 */
#include "Kit/Hand/Hand.h"

#include "Kit/JsonRecord.h"

nlohmann::json Hand::toJson() const
{
    nlohmann::json record = {
        {"id", id.upperString()},
        {"name", name.toStdString()},
        {"created", created.seconds},
    };
    if (painter)
        record["painter"] = *painter;
    return record;
}

std::optional<Hand> Hand::fromJson(const nlohmann::json& json)
{
    return JsonRecord::decode(json, [](const nlohmann::json& o) {
        // The values fill Hand's members by position, so they must follow the order in which the
        // struct declares them.
        return Hand{JsonRecord::asUuid(JsonRecord::field(o, "id")), QString::fromStdString(JsonRecord::string(o, "name")), Date{JsonRecord::number(o, "created")},
                    JsonRecord::optionalInteger(o, "painter")};
    });
}
