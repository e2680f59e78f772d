/*
 * Pins down how failures become the CloudError a user sees. A table ties each kind to its message
 * and, where there is one, to the server code that leads back to it. A second table throws errors
 * of many types into ClientError::cloudError, which knows the service's own kinds, and the last
 * test shows that CloudError::from handles just the general ones. Both paths take a
 * std::exception_ptr, so the helpers build such pointers for the cases to use.
 */
#include "Kit/Cloud/ClientError.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/JsonRecord.h"
#include "tests/Kit/Cloud/Started.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using Case = CloudError::Case;


namespace {

// One row ties a kind to its exact user text. The text is compared byte for byte, so a reworded
// message has to be changed here as well. A row with a code is also checked in the other
// direction, from code to kind.
struct MessageCase {
    Case kind;
    const char* message;
    const char* code;   // nullptr when the server sends none
};

const std::vector<MessageCase> messages = {
    {Case::server, "Something went wrong on our side. Try again in a moment.", nullptr},
    {Case::offline, "Can't reach Tessiv right now. Check your connection and try again.", nullptr},
    {Case::notConfigured, "This build of Tessiv doesn't know where its server is yet.", nullptr},
    {Case::notSignedIn, "Couldn't confirm your sign-in. Try again in a moment.", "not_authenticated"},
    {Case::invalidEmail, "That doesn't look like an email address.", nullptr},
    {Case::invalidCode, "That code didn't work. Check it, or send a new one.", nullptr},
    {Case::tooManyCodes, "Too many tries for now. Wait a minute, then send a new code.", nullptr},
    {Case::signInBusy, "Lots of people are signing in right now. Try again in a little while.", nullptr},
    {Case::usernameTaken, "That username is taken. Try another.", "username_taken"},
    {Case::usernameInvalid, "Use 3 to 20 letters or numbers, with at most one underscore (not first or last).", "username_invalid"},
    {Case::usernameReserved, "That username is reserved. Try another.", "username_reserved"},
    {Case::usernameInappropriate, "That username isn't allowed on Tessiv. Try another.", "username_inappropriate"},
    {Case::usernamePrivate, "Usernames can't include phone numbers or other personal info.", "username_private"},
    {Case::cantReportYourself, "That's your own username.", "cant_report_yourself"},
    {Case::tooManyReports, "That's a lot of reports for one day. Try again tomorrow.", "too_many_reports"},
    {Case::notYourPet, "That pet belongs to another account.", "not_your_pet"},
    {Case::tooManyPets, "More pets on screen than your pet slots allow.", "too_many_pets"},
    {Case::tooManySavedPets, "Your account holds 50 pets at most. Delete one to add another.", "too_many_saved_pets"},
    {Case::tooSoon, "Too soon since the last report. Try again in a few seconds.", "too_soon"},
    {Case::usernameNeeded, "Pick a username first, so friends can find you.", "username_needed"},
    {Case::userNotFound, "Nobody has that username. Check the spelling?", "user_not_found"},
    {Case::cantFriendYourself, "That's you! Try a friend's username.", "cant_friend_yourself"},
    {Case::alreadyFriends, "You're already friends.", "already_friends"},
    {Case::tooManyFriends, "One of you already has 200 friends, the most an account can have.", "too_many_friends"},
    {Case::tooManyRequests, "50 of your requests are still waiting. Take some back to send more.", "too_many_requests"},
    {Case::noRequest, "That request isn't there any more.", "no_request"},
    {Case::notFriends, "You're not friends any more.", "not_friends"},
    {Case::alreadyExists, "That's already on your account.", nullptr},
};

}   // namespace

TEST(CloudErrorTest, EveryCaseHasItsMessageAndServerCode)
{
    // The size is pinned so that a row can't be dropped unnoticed, since the loop below would
    // simply skip it. Adding a kind means adding its row and raising this number.
    ASSERT_EQ(messages.size(), 28u);
    for (const MessageCase& c : messages) {
        const CloudError error(c.kind);
        // The same text is offered twice, as a QString for display and through what() for code
        // that sees just a std::exception, and the two must not drift apart.
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << c.message;
        EXPECT_STREQ(error.what(), c.message);
        if (c.code) {
            // The reverse lookup makes sense only for kinds with a code. For the others a null
            // pointer would be passed on as the text.
            EXPECT_EQ(CloudError::fromServerMessage(c.code), error) << c.code;
        }
    }
}

TEST(CloudErrorTest, EveryServerValueShowsTheGenericMessage)
{
    // CloudError::server keeps its text as it is and doesn't look it up: "too_soon" given here
    // still shows the generic message, while fromServerMessage turns the same text into
    // Case::tooSoon.
    for (const char* text : {"", "boom", "too_soon"})
        EXPECT_EQ(CloudError::server(text).message(), "Something went wrong on our side. Try again in a moment.");
    // The text takes part in equality though the user never sees it in the message, which lets the
    // cases further down tell "HTTP 500" from "HTTP 502".
    EXPECT_EQ(CloudError::server("x"), CloudError::server("x"));
    EXPECT_NE(CloudError::server("x"), CloudError::server("y"));
    EXPECT_NE(CloudError(Case::offline), CloudError::server(""));
    EXPECT_EQ(CloudError(Case::offline), Case::offline);
}

TEST(CloudErrorTest, ServerCodesAreTrimmedButMatchedExactly)
{
    // Spaces and line breaks are trimmed for the lookup only. When no code matches, the error
    // keeps the text untouched, so " no such code " comes back with both spaces. Case matters,
    // which leaves "TOO_SOON" an ordinary server text.
    EXPECT_EQ(CloudError::fromServerMessage("  too_soon\n"), Case::tooSoon);
    EXPECT_EQ(CloudError::fromServerMessage("TOO_SOON"), CloudError::server("TOO_SOON"));
    EXPECT_EQ(CloudError::fromServerMessage(" no such code "), CloudError::server(" no such code "));
    EXPECT_EQ(CloudError::fromServerMessage("not_authenticated"), Case::notSignedIn);
}

namespace {

struct ClassifyCase {
    const char* name;
    // A function and not a finished pointer, so the exception is made when the test runs and not
    // while the table is being set up.
    std::function<std::exception_ptr()> error;
    CloudError expected;
};

// Wraps a copy of the error in a function that makes a new exception on each call.
// std::make_exception_ptr goes by the static type E, so pass the concrete type: through a
// reference to a base class the error would be sliced and classified as that base.
template <class E>
std::function<std::exception_ptr()> thrown(E error)
{
    return [error] { return std::make_exception_ptr(error); };
}

using ClientError::Auth;
using ClientError::Database;
using ClientError::Function;

std::exception_ptr decodingFailure()
{
    // Provokes a real decoding error by reading the key "xp" from an empty object, so the cases
    // see the type and wording the reader itself produces. The null pointer at the end is reached
    // only if that read succeeds.
    try {
        (void)JsonRecord::integer(nlohmann::json::object(), "xp");
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

class Classifies : public testing::TestWithParam<ClassifyCase> {};

}   // namespace

TEST_P(Classifies, IntoTheCloudErrorTheUserSees)
{
    EXPECT_EQ(ClientError::cloudError(GetParam().error()), GetParam().expected);
}

// The rows fix which clue wins. Code 23505 beats the message "username_taken", and status 401
// beats a body saying "too_soon". The same words can differ by source: "user_not_found" is an
// unknown username from the database but a lost sign-in from Auth. One rate limit code splits on
// its message, where "For security purposes" gives tooManyCodes and other text signInBusy. A
// function's body is read for a text member "error", with "HTTP 500" and the like as fallback,
// while ClientError::Http ignores its body.
INSTANTIATE_TEST_SUITE_P(Cases, Classifies, testing::Values(
    ClassifyCase{"UniqueViolationBeforeMessage", thrown(Database("23505", "username_taken")), Case::alreadyExists},
    ClassifyCase{"TokenRefused301", thrown(Database("PGRST301", "JWT expired")), Case::notSignedIn},
    ClassifyCase{"TokenRefused303", thrown(Database("PGRST303", "x")), Case::notSignedIn},
    ClassifyCase{"DatabaseMessageIsACode", thrown(Database("P0001", "not_friends")), Case::notFriends},
    ClassifyCase{"DatabaseUserNotFoundIsAUsername", thrown(Database("P0001", "user_not_found")), Case::userNotFound},
    ClassifyCase{"DatabaseWithoutCode", thrown(Database(std::nullopt, "odd failure")), CloudError::server("odd failure")},
    ClassifyCase{"CodeExpired", thrown(Auth("otp_expired", "Token has expired")), Case::invalidCode},
    ClassifyCase{"SecurityWait", thrown(Auth("over_email_send_rate_limit", "For security purposes, wait 40s")), Case::tooManyCodes},
    ClassifyCase{"MailerBusy", thrown(Auth("over_email_send_rate_limit", "Email rate limit exceeded")), Case::signInBusy},
    ClassifyCase{"RequestRate", thrown(Auth("over_request_rate_limit", "slow down")), Case::tooManyCodes},
    ClassifyCase{"BadAddress", thrown(Auth("email_address_invalid", "bad")), Case::invalidEmail},
    ClassifyCase{"ValidationFailed", thrown(Auth("validation_failed", "bad")), Case::invalidEmail},
    ClassifyCase{"SessionGone", thrown(Auth("session_not_found", "gone")), Case::notSignedIn},
    ClassifyCase{"RefreshTokenGone", thrown(Auth("refresh_token_not_found", "gone")), Case::notSignedIn},
    ClassifyCase{"AuthUserNotFoundIsSignIn", thrown(Auth("user_not_found", "User not found")), Case::notSignedIn},
    ClassifyCase{"NoSessionHeld", thrown(Auth::noSession()), Case::notSignedIn},
    ClassifyCase{"OtherAuthKeepsItsMessage", thrown(Auth("weak_password", "too_soon")), CloudError::server("too_soon")},
    ClassifyCase{"Storage", thrown(ClientError::Storage(404, "Object not found", "not_found")), CloudError::server("Object not found")},
    ClassifyCase{"Function401", thrown(Function::httpError(401, R"({"error":"too_soon"})")), Case::notSignedIn},
    ClassifyCase{"FunctionErrorMember", thrown(Function::httpError(400, R"({"error":" too_soon "})")), Case::tooSoon},
    ClassifyCase{"FunctionEmptyBody", thrown(Function::httpError(500, "")), CloudError::server("HTTP 500")},
    ClassifyCase{"FunctionErrorNotText", thrown(Function::httpError(400, R"({"error":3})")), CloudError::server("HTTP 400")},
    ClassifyCase{"FunctionBodyNotAnObject", thrown(Function::httpError(502, R"(["too_soon"])")), CloudError::server("HTTP 502")},
    ClassifyCase{"FunctionBodyNotJson", thrown(Function::httpError(503, "<html>\xff")), CloudError::server("HTTP 503")},
    ClassifyCase{"Relay", thrown(Function::relayError()), CloudError::server("relay error")},
    ClassifyCase{"PlainHttp", thrown(ClientError::Http(418, R"({"message":"not_friends"})")), CloudError::server("HTTP 418")},
    ClassifyCase{"CancelledRequest", thrown(ClientError::Transport(5, "Operation canceled")), Case::offline},
    ClassifyCase{"CloudErrorUnchanged", thrown(CloudError::server("kept")), CloudError::server("kept")},
    ClassifyCase{"CloudCaseUnchanged", thrown(CloudError(Case::tooManyPets)), Case::tooManyPets},
    ClassifyCase{"Decoding", decodingFailure, CloudError::server("unexpected reply: missing key xp")},
    ClassifyCase{"AnythingElse", thrown(std::runtime_error("disk full")), CloudError::server("disk full")},
    ClassifyCase{"NotAnException", [] { return std::make_exception_ptr(42); }, CloudError::server("unknown error")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudErrorTest, FromTakesOnlyTheGeneralSteps)
{
    EXPECT_EQ(CloudError::from(std::make_exception_ptr(CloudError(Case::tooSoon))), Case::tooSoon);
    EXPECT_EQ(CloudError::from(std::make_exception_ptr(ClientError::Transport(99, "timed out"))), Case::offline);
    EXPECT_EQ(CloudError::from(decodingFailure()), CloudError::server("unexpected reply: missing key xp"));
    // Run on the spot to catch the JSON library's own parse error, which an unclosed brace
    // triggers.
    const std::exception_ptr parse = [] {
        try {
            const nlohmann::json broken = nlohmann::json::parse("{");
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }();
    // Only the start is compared, because the rest is worded by the JSON library. rfind with
    // position 0 can match nowhere but at the front, so 0 means the text begins with the prefix.
    EXPECT_EQ(CloudError::from(parse).serverText().rfind("unexpected reply: ", 0), 0u);
    // The service's kinds are classified only by the hosted backend.
    EXPECT_EQ(CloudError::from(std::make_exception_ptr(Database("23505", "dup"))), CloudError::server("dup"));
    // An empty pointer must not be rethrown, as that is undefined or ends the program, so it gets
    // the same text as a thrown value that is no std::exception.
    EXPECT_EQ(CloudError::from({}), CloudError::server("unknown error"));
}
