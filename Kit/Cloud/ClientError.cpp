/*
 * Sorts a failure of the hosted client into one CloudError by rethrowing it and taking the first
 * handler that matches its type. Database, sign-in and function failures go to helpers that look
 * at codes, status or message; storage and HTTP failures become a server error that keeps a text.
 */
#include "Kit/Cloud/ClientError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ClientError {

namespace {

std::string httpText(int status)
{
    return "HTTP " + std::to_string(status);
}

CloudError fromDatabase(const Database& e)
{
    if (e.code == "23505")   // unique-key violation
        return CloudError::Case::alreadyExists;
    if (e.code == "PGRST301" || e.code == "PGRST303")   // the REST layer refused the access token
        return CloudError::Case::notSignedIn;
    // A message that is itself a known code, such as "username_taken", gets its own case here;
    // other text becomes a server error.
    return CloudError::fromServerMessage(e.message);
}

CloudError fromAuth(const Auth& e)
{
    if (e.sessionMissing)
        return CloudError::Case::notSignedIn;
    const std::string code = e.code.value_or("");
    if (code == "otp_expired")
        return CloudError::Case::invalidCode;
    // This code covers two situations that only the message tells apart, by a case-sensitive
    // search for the phrase.
    if (code == "over_email_send_rate_limit")
        return e.message.find("security purposes") != std::string::npos ? CloudError::Case::tooManyCodes
                                                                         : CloudError::Case::signInBusy;
    if (code == "over_request_rate_limit")
        return CloudError::Case::tooManyCodes;
    if (code == "email_address_invalid" || code == "validation_failed")
        return CloudError::Case::invalidEmail;
    if (code == "session_not_found" || code == "refresh_token_not_found" || code == "user_not_found")
        return CloudError::Case::notSignedIn;
    return CloudError::server(e.message);
}

CloudError fromFunction(const Function& e)
{
    if (e.kind == Function::Kind::relayError)
        return CloudError::server("relay error");
    if (e.status == 401)
        return CloudError::Case::notSignedIn;
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object:
    // status 500 with such a body ends as "HTTP 500".
    const nlohmann::json body = nlohmann::json::parse(e.body, nullptr, false);
    if (body.is_object())
        if (const auto it = body.find("error"); it != body.end() && it->is_string())
            return CloudError::fromServerMessage(it->get<std::string>());
    return CloudError::fromServerMessage(httpText(e.status));
}

}   // namespace

CloudError cloudError(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, so it is answered before the try block.
    if (!error)
        return CloudError::from(error);
    try {
        std::rethrow_exception(error);
    } catch (const Database& e) {
        return fromDatabase(e);
    } catch (const Auth& e) {
        return fromAuth(e);
    } catch (const Storage& e) {
        return CloudError::server(e.message);
    } catch (const Function& e) {
        return fromFunction(e);
    } catch (const Http& e) {
        return CloudError::server(httpText(e.status));
    } catch (...) {
        return CloudError::from(std::current_exception());
    }
}

}   // namespace ClientError
