#pragma once

// The answer to a friend request, sent by the service as a JSON string.

#include "Kit/Cloud/RawText.h"

enum class FriendRequestOutcome {
    pending,    // waits for the other's answer
    accepted,   // the two are friends now: the other had already asked
};

template <>
struct RawText::Cases<FriendRequestOutcome> {
    static constexpr std::array<std::pair<FriendRequestOutcome, std::string_view>, 2> all{{
        {FriendRequestOutcome::pending, "pending"},
        {FriendRequestOutcome::accepted, "accepted"},
    }};
};
