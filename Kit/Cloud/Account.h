#pragma once

// The user's cloud account: signing in with an e-mailed one-time code, the session the backend
// keeps between launches, the profile and its username, signing out and deleting the account.
// Used on the main thread only. Operations may overlap (the views keep the user from starting a
// second one while `working` is set); what keeps a late answer from a past sign-in out is that a
// profile is applied only when it belongs to the session held at that moment.
//
// Every assignment of a published field is announced, also of an equal value; observers that want
// changes only filter them themselves.

#include "Kit/Cloud/Attempt.h"
#include "Kit/Cloud/CloudSession.h"
#include "Kit/Cloud/Profile.h"
#include "Kit/TaskHandle.h"
#include "Kit/Uuid.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class CloudBackend;
namespace Platform {
class Defaults;
}

class Account : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { signedOut, codeSent, needsUsername, signedIn };
        Kind kind = Kind::signedOut;
        QString email;   // the trimmed address the code went to; empty for every other kind

        static State signedOut() { return {Kind::signedOut, {}}; }
        static State codeSent(const QString& email) { return {Kind::codeSent, email}; }
        static State needsUsername() { return {Kind::needsUsername, {}}; }
        static State signedIn() { return {Kind::signedIn, {}}; }
        friend bool operator==(const State&, const State&) = default;
    };

    // Prefix of the per-account key, followed by the user's UUID in upper case, that caches the
    // username so that a restored session shows it before the profile has loaded.
    static constexpr QLatin1StringView usernameKeyPrefix{"cloud.username."};

    // The backend and the defaults outlive the account; the account takes over the backend's
    // onSessionEnded.
    Account(CloudBackend& backend, Platform::Defaults& defaults, QObject* parent = nullptr);

    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] const std::optional<CloudSession>& session() const { return m_session; }
    [[nodiscard]] const std::optional<QString>& username() const { return m_username; }
    // The service took the previous username away for breaking its rules.
    [[nodiscard]] bool usernameRemoved() const { return m_usernameRemoved; }
    // The text of the last failure, for the interface.
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    // The coordinator's way to show that no server is configured.
    void setError(std::optional<QString> error);
    // A backend operation on the user's behalf is running.
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] CloudBackend& backend() const { return m_backend; }
    // The session's e-mail address.
    [[nodiscard]] std::optional<QString> email() const;
    // A session is held and no profile of it has been applied since it began.
    [[nodiscard]] bool needsProfile() const { return m_session && !m_profileLoaded; }

    // Resumes the session the backend kept: signed in at once, with the cached username, while the
    // profile loads in a task started on the next turn of the main loop. Nothing to load without a
    // saved session: signed out, and no handle.
    std::optional<TaskHandle> restore();
    // Loads and applies the session's profile; never fails (only a refused session signs out).
    QCoro::Task<> refreshProfile();
    // `to` as typed; it is trimmed and judged before anything is sent.
    QCoro::Task<> sendCode(QString to);
    QCoro::Task<> resendCode();
    void changeEmail();
    // `code` as typed; only its digits count.
    QCoro::Task<> verify(QString code);
    // True when the service accepted the name.
    QCoro::Task<bool> claim(QString username);
    // Never fails.
    QCoro::Task<> signOut();
    // True when the account was deleted.
    QCoro::Task<bool> deleteAccount();

    // One "@" with something before it, a domain with an inner ".", and no space.
    [[nodiscard]] static bool isPlausibleEmail(QStringView text);
    // 3 to 20 of a-z, 0-9 and at most one "_", which is neither first nor last.
    [[nodiscard]] static bool isValidUsername(QStringView text);
    // Trimmed of white space and line breaks, then lower-cased.
    [[nodiscard]] static QString normalized(QStringView text);
    // The digits 0 to 9 of a typed code, in order; the code field filters by the same rule, so a
    // code it submits always has the length the account expects.
    [[nodiscard]] static QString codeDigits(QStringView text);
    // A one-time code has this many digits.
    static constexpr qsizetype codeLength = 6;

Q_SIGNALS:
    void stateChanged();
    void sessionChanged();
    void usernameChanged();
    void usernameRemovedChanged();
    void errorChanged();
    void workingChanged();

private:
    void setState(State state);
    void setSession(std::optional<CloudSession> session);
    void setUsername(std::optional<QString> username);
    void setUsernameRemoved(bool removed);
    void setWorking(bool working);

    // Awaits the profile and applies it; the failure when none came.
    QCoro::Task<Attempt<void>> loadProfile();
    void apply(const Profile& profile);
    void clear();
    [[nodiscard]] std::optional<QString> cachedUsername(const Uuid& user) const;
    void sessionEnded();
    void sessionRefused();
    // A backend call of a user action failed: the message for the interface, the busy flag off.
    void failed(std::exception_ptr failure);

    CloudBackend& m_backend;
    Platform::Defaults& m_defaults;
    State m_state;
    std::optional<CloudSession> m_session;
    std::optional<QString> m_username;
    bool m_usernameRemoved = false;
    std::optional<QString> m_error;
    bool m_working = false;
    bool m_profileLoaded = false;
};
