/*
 * Turns session JSON into a HostedSession and back, for two sources: the text kept in the store
 * and a reply of the authentication service. Both readers check the tokens and the user through
 * whole() and then add the expiry, each by its own rule. A session that lacks a required part
 * comes back as none.
 */
#include "Platform/HostedClient/HostedSession.h"

#include "Platform/HostedClient/ReplyJson.h"
#include "Platform/HostedClient/SessionTiming.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Platform {

namespace {

using Json = nlohmann::json;

// A token goes into a header line as it is: visible ASCII only, as bearer tokens are written.
bool isToken(const std::string& text)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// The tokens and the user of a session, without its expiry.
std::optional<HostedSession> whole(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto access = ReplyJson::text(json, "access_token");
    const auto refresh = ReplyJson::text(json, "refresh_token");
    const auto user = json.find("user");
    if (!access || !refresh || !isToken(*access) || !isToken(*refresh) || user == json.end() || !user->is_object())
        return std::nullopt;
    const auto id = ReplyJson::text(*user, "id");
    if (!id)
        return std::nullopt;
    // The 0 only holds the place of the expiry: both callers overwrite it or return none.
    return HostedSession{*access, *refresh, 0, *id, ReplyJson::text(*user, "email"), std::nullopt};
}

}   // namespace

std::string HostedSession::toJson() const
{
    Json json{{"access_token", accessToken}, {"refresh_token", refreshToken}, {"expires_at", expiresAt},
              {"user", {{"id", userID}}}};
    if (email)
        json["user"]["email"] = *email;
    return json.dump();
}

std::optional<HostedSession> HostedSession::fromJson(const std::string& text)
{
    // With exceptions off, broken text parses to a discarded value, which is no object, so whole()
    // refuses it.
    const Json json = Json::parse(text, nullptr, false);
    std::optional<HostedSession> session = whole(json);
    // The store keeps an expiry time, never a lifetime.
    const std::optional<std::int64_t> at = session ? ReplyJson::integer(json, "expires_at") : std::nullopt;
    if (!at)
        return std::nullopt;
    session->expiresAt = *at;
    return session;
}

std::optional<HostedSession> HostedSession::fromReply(const Json& reply, std::int64_t now)
{
    std::optional<HostedSession> session = whole(reply);
    if (!session)
        return std::nullopt;
    session->lifetime = ReplyJson::integer(reply, "expires_in");
    // At now 1000 a lifetime of 3600 gives expiresAt 4600, whatever expires_at the reply also
    // names.
    if (session->lifetime)
        session->expiresAt = SessionTiming::expiry(now, *session->lifetime);
    else if (const std::optional<std::int64_t> at = ReplyJson::integer(reply, "expires_at"))
        session->expiresAt = *at;
    else
        return std::nullopt;
    return session;
}

}   // namespace Platform
