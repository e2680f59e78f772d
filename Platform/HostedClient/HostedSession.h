#pragma once

// The hosted service's sign-in session as the client holds it, and as it keeps it in its store.
// Promise: a session is only ever made whole, with both tokens non-empty visible ASCII (so that no
// token can add or end a header line) and a user id; anything else reads as no session. Expiry
// arithmetic saturates.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

struct HostedSession {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresAt = 0;   // seconds since 1970, UTC, on the local clock where the service gave a lifetime
    std::string userID;
    std::optional<std::string> email;
    // Seconds the service gave the access token when it issued it; not kept in the store.
    std::optional<std::int64_t> lifetime;

    [[nodiscard]] std::string toJson() const;
    // The stored session; none for anything that is not a whole session.
    [[nodiscard]] static std::optional<HostedSession> fromJson(const std::string& text);
    // The session in a reply of the authentication service received at `now` (seconds since 1970
    // on the local clock): the lifetime ("expires_in") decides the expiry, the service's own
    // expiry time ("expires_at") only where no lifetime came. None without a whole session.
    [[nodiscard]] static std::optional<HostedSession> fromReply(const nlohmann::json& reply, std::int64_t now);
};

}   // namespace Platform
