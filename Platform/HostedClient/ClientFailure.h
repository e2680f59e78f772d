#pragma once

// The failures that the hosted service's client throws, one plain type per kind of failure the
// service reports. The cloud code classifies them (Kit/Cloud/ClientError.h).

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace Platform::ClientError {

// The error record of the service's database interface.
struct Database : std::exception {
    std::optional<std::string> code;   // the database's or the REST layer's code ("23505", "PGRST301")
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;

    Database(std::optional<std::string> code, std::string message,
             std::optional<std::string> details = std::nullopt, std::optional<std::string> hint = std::nullopt);
    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }
};

// A failure of the authentication service, or the client's own finding that it holds no session.
struct Auth : std::exception {
    std::optional<std::string> code;   // the service's error code ("otp_expired")
    std::string message;
    bool sessionMissing = false;

    Auth(std::optional<std::string> code, std::string message);
    [[nodiscard]] static Auth noSession();
    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }
};

// The error record of the object storage.
struct Storage : std::exception {
    std::optional<int> statusCode;
    std::string message;
    std::optional<std::string> error;

    Storage(std::optional<int> statusCode, std::string message, std::optional<std::string> error = std::nullopt);
    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }
};

// A failed call of a server function: a reply with a failing HTTP status, or a failure of the
// relay that runs the functions.
struct Function : std::exception {
    enum class Kind { httpError, relayError };
    Kind kind = Kind::httpError;
    int status = 0;     // for httpError
    std::string body;   // for httpError, the reply's bytes

    [[nodiscard]] static Function httpError(int status, std::string body);
    [[nodiscard]] static Function relayError();
    [[nodiscard]] const char* what() const noexcept override;
};

// A reply with a failing HTTP status whose body was not a database error record.
struct Http : std::exception {
    int status = 0;
    std::string body;

    Http(int status, std::string body);
    [[nodiscard]] const char* what() const noexcept override { return "HTTP failure"; }
};

// The request never got a reply: no network, a refused or timed-out connection, a cancelled request.
struct Transport : std::runtime_error {
    int code = 0;   // the network layer's own error code

    Transport(int code, const std::string& description);
};

}   // namespace Platform::ClientError
