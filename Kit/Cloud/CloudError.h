#pragma once

// The closed set of failures of every cloud operation, each with one fixed message for the user.
// `server` carries a text for equality and diagnosis only; it is never shown.

#include <QString>

#include <exception>
#include <string>
#include <string_view>

class CloudError : public std::exception {
public:
    enum class Case {
        server,
        offline,
        notConfigured,
        notSignedIn,
        invalidEmail,
        invalidCode,
        tooManyCodes,
        signInBusy,
        usernameTaken,
        usernameInvalid,
        usernameReserved,
        usernameInappropriate,
        usernamePrivate,
        cantReportYourself,
        tooManyReports,
        notYourPet,
        tooManyPets,
        tooManySavedPets,
        tooSoon,
        usernameNeeded,
        userNotFound,
        cantFriendYourself,
        alreadyFriends,
        tooManyFriends,
        tooManyRequests,
        noRequest,
        notFriends,
        alreadyExists,
    };

    // Implicit, so that a case can be thrown and compared as it is: `error == CloudError::Case::tooSoon`.
    CloudError(Case c) : m_case(c) {}
    [[nodiscard]] static CloudError server(std::string text);
    // The case of an error code the server sent as text: the code is compared exactly after
    // trimming; anything else is `server` carrying the text as received.
    [[nodiscard]] static CloudError fromServerMessage(std::string_view serverMessage);
    // Any failure as a cloud error: a CloudError unchanged, a transport failure as offline, a
    // decoding failure as server("unexpected reply: …"), anything else as server(its description).
    [[nodiscard]] static CloudError from(std::exception_ptr error);

    [[nodiscard]] Case kind() const { return m_case; }
    // What `server` carries; empty for every other case.
    [[nodiscard]] const std::string& serverText() const { return m_serverText; }
    [[nodiscard]] QString message() const;
    // The message, as UTF-8.
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const CloudError& a, const CloudError& b)
    {
        return a.m_case == b.m_case && a.m_serverText == b.m_serverText;
    }

private:
    Case m_case;
    std::string m_serverText;
};
