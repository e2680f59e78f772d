#pragma once

// What a record must offer for LibraryFolder to keep it: a JSON form that reads back strictly, a
// UUID that names its folder, a name the user may change and the date the listing is sorted by.

#include "Kit/Date.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <concepts>
#include <optional>
#include <vector>

template <class T>
concept LibraryItem = std::copyable<T> && requires(T item, const T& record, const nlohmann::json& json) {
    { T::fromJson(json) } -> std::same_as<std::optional<T>>;
    { record.toJson() } -> std::same_as<nlohmann::json>;
    { record.id } -> std::convertible_to<Uuid>;
    { record.created } -> std::convertible_to<Date>;
    item.name = QString();
};

// The first item of a list with that id; nothing for no id.
template <LibraryItem Item>
[[nodiscard]] std::optional<Item> findItem(const std::vector<Item>& items, std::optional<Uuid> id)
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return Uuid(item.id) == *id; });
    return it == items.end() ? std::nullopt : std::optional(*it);
}
