#include "Platform/HostedClient/ServiceFailure.h"

#include "Platform/HostedClient/ClientFailure.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Platform {

namespace {

using Json = nlohmann::json;

std::optional<std::string> textMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}   // namespace

void throwServiceFailure(HostedService service, int status, const HeaderList& headers, const QByteArray& body)
{
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    const std::string bytes = body.toStdString();
    switch (service) {
    case HostedService::auth:
        if (json.is_object()) {
            const std::optional<std::string> code = textMember(json, "error_code") ? textMember(json, "error_code")
                                                                                    : textMember(json, "error");
            std::optional<std::string> message = textMember(json, "msg");
            for (const char* key : {"message", "error_description", "error"})
                if (!message)
                    message = textMember(json, key);
            if (code || message)
                throw ClientError::Auth(code, message.value_or("HTTP " + std::to_string(status)));
        }
        throw ClientError::Http(status, bytes);
    case HostedService::rest:
        if (json.is_object())
            if (const std::optional<std::string> message = textMember(json, "message"))
                throw ClientError::Database(textMember(json, "code"), *message, textMember(json, "details"),
                                            textMember(json, "hint"));
        throw ClientError::Http(status, bytes);
    case HostedService::storage:
        if (json.is_object())
            if (const std::optional<std::string> message = textMember(json, "message"))
                throw ClientError::Storage(status, *message, textMember(json, "error"));
        throw ClientError::Http(status, bytes);
    case HostedService::functions:
        break;
    }
    for (const auto& [name, value] : headers)
        if (name.compare("x-relay-error", Qt::CaseInsensitive) == 0 && value.trimmed() == "true")
            throw ClientError::Function::relayError();
    throw ClientError::Function::httpError(status, bytes);
}

}   // namespace Platform
