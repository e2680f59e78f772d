#pragma once

// One other account that stands in a relation to the user; its identity is its userID.

#include "Kit/Cloud/RawText.h"
#include "Kit/Date.h"
#include "Kit/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct FriendEntry {
    enum class Status {
        friends,   // "friend": the two are friends
        incoming,   // the other asked; the user has not answered
        outgoing,   // the user asked; the other has not answered
        blocked,    // the user blocked the other
    };

    Uuid userID;
    std::optional<QString> username{};   // absent when the account has none
    Status status;
    std::optional<Date> since{};         // when the relation began

    [[nodiscard]] const Uuid& id() const { return userID; }

    // "user_id" and "status" are required; "since" is an ISO 8601 date and time, with or without
    // fractional seconds.
    [[nodiscard]] static FriendEntry fromJson(const nlohmann::json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const FriendEntry&, const FriendEntry&) = default;
};

template <>
struct RawText::Cases<FriendEntry::Status> {
    static constexpr std::array<std::pair<FriendEntry::Status, std::string_view>, 4> all{{
        {FriendEntry::Status::friends, "friend"},
        {FriendEntry::Status::incoming, "incoming"},
        {FriendEntry::Status::outgoing, "outgoing"},
        {FriendEntry::Status::blocked, "blocked"},
    }};
};
