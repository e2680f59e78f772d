/*
 * Builds the exceptions that the client throws, moving the service's texts into them. Named
 * factories cover the cases that set a field which the constructor leaves at its default.
 */
#include "Platform/HostedClient/ClientFailure.h"

#include <utility>

namespace Platform::ClientError {

Database::Database(std::optional<std::string> code, std::string message, std::optional<std::string> details,
                   std::optional<std::string> hint)
    : code(std::move(code))
    , message(std::move(message))
    , details(std::move(details))
    , hint(std::move(hint))
{
}

Auth::Auth(std::optional<std::string> code, std::string message)
    : code(std::move(code))
    , message(std::move(message))
{
}

Auth Auth::noSession()
{
    Auth error(std::nullopt, "no session");
    error.sessionMissing = true;
    return error;
}

Storage::Storage(std::optional<int> statusCode, std::string message, std::optional<std::string> error)
    : statusCode(statusCode)
    , message(std::move(message))
    , error(std::move(error))
{
}

Function Function::httpError(int status, std::string body)
{
    Function error;
    error.status = status;
    error.body = std::move(body);
    return error;
}

Function Function::relayError()
{
    // The status stays 0 and the body empty, so a handler must look at the kind before it reads
    // either.
    Function error;
    error.kind = Kind::relayError;
    return error;
}

const char* Function::what() const noexcept
{
    return kind == Kind::relayError ? "relay error" : "server function failed";
}

Http::Http(int status, std::string body)
    : status(status)
    , body(std::move(body))
{
}

// The description goes to the runtime_error base, which keeps its own copy and answers what(), so
// no override is needed.
Transport::Transport(int code, const std::string& description)
    : std::runtime_error(description)
    , code(code)
{
}

}   // namespace Platform::ClientError
