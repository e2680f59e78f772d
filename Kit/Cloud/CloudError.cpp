/*
 * Keeps one table that ties each error case to the sentence the user reads and, for some, to the
 * code the server sends. what() goes from case to sentence by index, while fromServerMessage()
 * searches from code to case. from() brings a caught exception into the same form, and a failure
 * that fits no specific case becomes a server error with its text kept beside the generic
 * sentence.
 */
#include "Kit/Cloud/CloudError.h"

#include "Kit/Cloud/ClientError.h"
#include "Kit/JsonRecord.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <utility>

namespace {

struct Entry {
    CloudError::Case kind;
    // UTF-8 text with static lifetime, so the pointer what() returns stays valid after the error
    // object is gone.
    const char* message;
    const char* code;   // the server's error code, or nullptr
};

// In the order of CloudError::Case.
constexpr std::array<Entry, 28> entries{{
    {CloudError::Case::server, "Something went wrong on our side. Try again in a moment.", nullptr},
    {CloudError::Case::offline, "Can't reach Tessiv right now. Check your connection and try again.", nullptr},
    {CloudError::Case::notConfigured, "This build of Tessiv doesn't know where its server is yet.", nullptr},
    {CloudError::Case::notSignedIn, "Couldn't confirm your sign-in. Try again in a moment.", "not_authenticated"},
    {CloudError::Case::invalidEmail, "That doesn't look like an email address.", nullptr},
    {CloudError::Case::invalidCode, "That code didn't work. Check it, or send a new one.", nullptr},
    {CloudError::Case::tooManyCodes, "Too many tries for now. Wait a minute, then send a new code.", nullptr},
    {CloudError::Case::signInBusy, "Lots of people are signing in right now. Try again in a little while.", nullptr},
    {CloudError::Case::usernameTaken, "That username is taken. Try another.", "username_taken"},
    {CloudError::Case::usernameInvalid,
     "Use 3 to 20 letters or numbers, with at most one underscore (not first or last).", "username_invalid"},
    {CloudError::Case::usernameReserved, "That username is reserved. Try another.", "username_reserved"},
    {CloudError::Case::usernameInappropriate, "That username isn't allowed on Tessiv. Try another.",
     "username_inappropriate"},
    {CloudError::Case::usernamePrivate, "Usernames can't include phone numbers or other personal info.",
     "username_private"},
    {CloudError::Case::cantReportYourself, "That's your own username.", "cant_report_yourself"},
    {CloudError::Case::tooManyReports, "That's a lot of reports for one day. Try again tomorrow.", "too_many_reports"},
    {CloudError::Case::notYourPet, "That pet belongs to another account.", "not_your_pet"},
    {CloudError::Case::tooManyPets, "More pets on screen than your pet slots allow.", "too_many_pets"},
    {CloudError::Case::tooManySavedPets, "Your account holds 50 pets at most. Delete one to add another.",
     "too_many_saved_pets"},
    {CloudError::Case::tooSoon, "Too soon since the last report. Try again in a few seconds.", "too_soon"},
    {CloudError::Case::usernameNeeded, "Pick a username first, so friends can find you.", "username_needed"},
    {CloudError::Case::userNotFound, "Nobody has that username. Check the spelling?", "user_not_found"},
    {CloudError::Case::cantFriendYourself, "That's you! Try a friend's username.", "cant_friend_yourself"},
    {CloudError::Case::alreadyFriends, "You're already friends.", "already_friends"},
    {CloudError::Case::tooManyFriends, "One of you already has 200 friends, the most an account can have.",
     "too_many_friends"},
    {CloudError::Case::tooManyRequests, "50 of your requests are still waiting. Take some back to send more.",
     "too_many_requests"},
    {CloudError::Case::noRequest, "That request isn't there any more.", "no_request"},
    {CloudError::Case::notFriends, "You're not friends any more.", "not_friends"},
    {CloudError::Case::alreadyExists, "That's already on your account.", nullptr},
}};

const Entry& entry(CloudError::Case kind)
{
    // The numeric value of the case is the index, without a range check and without a look at the
    // row's own kind. A new case therefore needs its row at the same position, or later cases
    // would show their neighbour's sentence.
    return entries[static_cast<std::size_t>(kind)];
}

}   // namespace

CloudError CloudError::server(std::string text)
{
    CloudError error(Case::server);
    // The text does not show in what() or message(), which give the fixed sentence of the server
    // case.
    error.m_serverText = std::move(text);
    return error;
}

CloudError CloudError::fromServerMessage(std::string_view serverMessage)
{
    // QString trims the same white space and line breaks as the server's own tools would, Unicode included.
    const std::string trimmed =
        QString::fromUtf8(serverMessage.data(), static_cast<qsizetype>(serverMessage.size())).trimmed().toStdString();
    // The whole trimmed text must equal the code, case included: "username_taken" followed by a
    // line break matches, "error: username_taken" does not. Rows without a code are skipped first,
    // since comparing a string with a null pointer is undefined.
    for (const Entry& e : entries)
        if (e.code && trimmed == e.code)
            return e.kind;
    // Keeps the message as it came, not the trimmed copy.
    return server(std::string(serverMessage));
}

CloudError CloudError::from(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, so it has to be caught before the try block.
    if (!error)
        return server("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& e) {
        // An error that is already classified passes through with its case and text, so converting
        // it a second time loses nothing.
        return e;
    } catch (const ClientError::Transport&) {
        return Case::offline;
    } catch (const JsonRecord::DecodeError& e) {
        return server(std::string("unexpected reply: ") + e.what());
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions derive from std::exception, so this handler has to stand
        // before the general one, which would drop the prefix.
        return server(std::string("unexpected reply: ") + e.what());
    } catch (const std::exception& e) {
        return server(e.what());
    } catch (...) {
        // Reached by thrown values that are not exception objects, such as a plain int, which
        // carry no text to keep.
        return server("unknown error");
    }
}

QString CloudError::message() const
{
    return QString::fromUtf8(what());
}

const char* CloudError::what() const noexcept
{
    return entry(m_case).message;
}
