/*
 * Picks the exception for a failed reply by the part of the service that answered. For auth, rest
 * and storage the body is tried as a JSON error record, with a plain Http failure carrying the raw
 * bytes as the fallback; for functions a reply header decides. Each path ends in a throw, as the
 * noreturn declaration requires.
 */
#include "Platform/HostedClient/ServiceFailure.h"

#include "Platform/HostedClient/ClientFailure.h"
#include "Platform/HostedClient/ReplyJson.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Platform {

namespace {

using Json = nlohmann::json;

}   // namespace

void throwServiceFailure(HostedService service, int status, const HeaderList& headers, const QByteArray& body)
{
    // A body that is not JSON gives a discarded value instead of an exception, so the is_object()
    // tests below fail.
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    const std::string bytes = body.toStdString();
    switch (service) {
    case HostedService::auth:
        if (json.is_object()) {
            std::optional<std::string> code = ReplyJson::text(json, "error_code");
            if (!code)
                code = ReplyJson::text(json, "error");
            std::optional<std::string> message = ReplyJson::text(json, "msg");
            // Tried in this order after msg. A body with only "error": "x" gives x as both code
            // and message; an error_description beside it would be the message instead.
            for (const char* key : {"message", "error_description", "error"})
                if (!message)
                    message = ReplyJson::text(json, key);
            // A code alone is enough: with status 400 the message then reads "HTTP 400".
            if (code || message)
                throw ClientError::Auth(code, message.value_or("HTTP " + std::to_string(status)));
        }
        throw ClientError::Http(status, bytes);
    case HostedService::rest:
        if (json.is_object())
            if (const std::optional<std::string> message = ReplyJson::text(json, "message"))
                throw ClientError::Database(ReplyJson::text(json, "code"), *message, ReplyJson::text(json, "details"),
                                            ReplyJson::text(json, "hint"));
        throw ClientError::Http(status, bytes);
    case HostedService::storage:
        if (json.is_object())
            if (const std::optional<std::string> message = ReplyJson::text(json, "message"))
                throw ClientError::Storage(status, *message, ReplyJson::text(json, "error"));
        throw ClientError::Http(status, bytes);
    case HostedService::functions:
        break;
    }
    // The header's name matches in any case, its value only as lower-case true.
    for (const auto& [name, value] : headers)
        if (name.compare("x-relay-error", Qt::CaseInsensitive) == 0 && value.trimmed() == "true")
            throw ClientError::Function::relayError();
    throw ClientError::Function::httpError(status, bytes);
}

}   // namespace Platform
