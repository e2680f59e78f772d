/*
 * Carries a user from an e-mailed code to a username as a state machine. sendCode() leads to
 * codeSent, and verify() to a session whose profile decides between signedIn and needsUsername;
 * claim() supplies a missing name, and restore() starts from a saved session instead. Backend
 * calls are awaited through attempt(), which hands a failure back as a value, and a QPointer then
 * tells whether the account still exists. Signing out, deletion and a lost session all end in
 * clear().
 */
#include "Kit/Cloud/Account.h"

#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Observable.h"
#include "Platform/Defaults/Defaults.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// One key per user, so a name cached for one account is not shown for another.
QString usernameKey(const Uuid& user)
{
    return Account::usernameKeyPrefix + user.upper();
}

}   // namespace

Account::Account(CloudBackend& backend, Platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_defaults(defaults)
{
    // The backend keeps this callback and may outlive the account, hence the weak pointer.
    m_backend.setOnSessionEnded([self = QPointer(this)] {
        if (self)
            self->sessionEnded();
    });
}

// Each setter announces every assignment: the views and the coordinator count on it.
void Account::setState(State state)
{
    Observable::announce(this, m_state, std::move(state), &Account::stateChanged);
}

void Account::setSession(std::optional<CloudSession> session)
{
    Observable::announce(this, m_session, std::move(session), &Account::sessionChanged);
}

void Account::setUsername(std::optional<QString> username)
{
    Observable::announce(this, m_username, std::move(username), &Account::usernameChanged);
}

void Account::setUsernameRemoved(bool removed)
{
    Observable::announce(this, m_usernameRemoved, removed, &Account::usernameRemovedChanged);
}

void Account::setError(std::optional<QString> error)
{
    Observable::announce(this, m_error, std::move(error), &Account::errorChanged);
}

void Account::setWorking(bool working)
{
    Observable::announce(this, m_working, working, &Account::workingChanged);
}

std::optional<QString> Account::email() const
{
    return m_session ? m_session->email : std::nullopt;
}

std::optional<TaskHandle> Account::restore()
{
    std::optional<CloudSession> saved = m_backend.savedSession();
    if (!saved) {
        clear();
        return std::nullopt;
    }
    // Copied out first, because setSession() below takes the saved session by move.
    const Uuid user = saved->userID;
    m_profileLoaded = false;
    // The cached name lets the account count as signed in before the profile arrives. Session and
    // name are set before the state, so whoever hears stateChanged finds them in place.
    setSession(std::move(saved));
    setUsername(cachedUsername(user));
    setState(State::signedIn());
    return TaskHandle::start(this, [this] { return refreshProfile(); });
}

QCoro::Task<> Account::refreshProfile()
{
    if (!m_session)
        co_return;
    QPointer self(this);
    QCoro::Task<Attempt<void>> loading = loadProfile();
    const Attempt<void> loaded = co_await std::move(loading);
    // Other failures, such as a lost connection, leave the restored sign-in as it is.
    if (self && loaded.failure && CloudError::from(loaded.failure).kind() == CloudError::Case::notSignedIn)
        sessionRefused();
}

QCoro::Task<Attempt<void>> Account::loadProfile()
{
    QPointer self(this);
    QCoro::Task<Attempt<Profile>> loading = attempt(m_backend.profile());
    const Attempt<Profile> profile = co_await std::move(loading);
    if (self && profile.value)
        apply(*profile.value);
    co_return Attempt<void>{profile.failure};
}

QCoro::Task<> Account::sendCode(QString to)
{
    const QString email = to.trimmed();
    if (!isPlausibleEmail(email)) {
        setError(CloudError(CloudError::Case::invalidEmail).message());
        co_return;
    }
    setError(std::nullopt);
    setWorking(true);
    QPointer self(this);
    QCoro::Task<Attempt<void>> sending = attempt(m_backend.sendCode(email));
    const Attempt<void> sent = co_await std::move(sending);
    if (!self)
        co_return;
    if (sent.failure) {
        failed(sent.failure);
        co_return;
    }
    // The state moves only on success, so a failed resend stays in codeSent and the code can still
    // be entered.
    setState(State::codeSent(email));
    setWorking(false);
}

QCoro::Task<> Account::resendCode()
{
    if (m_state.kind != State::Kind::codeSent)
        co_return;
    QCoro::Task<> sending = sendCode(m_state.email);
    co_await std::move(sending);
}

void Account::changeEmail()
{
    if (m_state.kind != State::Kind::codeSent)
        return;
    setError(std::nullopt);
    setState(State::signedOut());
}

QCoro::Task<> Account::verify(QString code)
{
    if (m_state.kind != State::Kind::codeSent)
        co_return;
    // Separators are dropped before counting: "12 34-56" becomes "123456".
    const QString digits = codeDigits(code);
    if (digits.size() != codeLength) {
        setError(CloudError(CloudError::Case::invalidCode).message());
        co_return;
    }
    setError(std::nullopt);
    setWorking(true);
    QPointer self(this);
    QCoro::Task<Attempt<CloudSession>> verifying = attempt(m_backend.verify(m_state.email, digits));
    const Attempt<CloudSession> session = co_await std::move(verifying);
    if (!self)
        co_return;
    if (!session.value) {
        failed(session.failure);
        co_return;
    }

    const CloudSession stored = *session.value;
    // A new session starts with no profile loaded, whatever the previous one had.
    m_profileLoaded = false;
    setSession(stored);
    setUsername(cachedUsername(stored.userID));

    // The state is still codeSent during this wait. On success apply() picks signedIn or
    // needsUsername, so only a failure needs a state set here.
    QCoro::Task<Attempt<void>> loading = loadProfile();
    const Attempt<void> loaded = co_await std::move(loading);
    if (!self)
        co_return;
    // Without the profile the account is signed in for now and the heartbeat loads it later,
    // unless the session ended (or another began) while it was loading.
    if (loaded.failure && m_session == stored)
        setState(State::signedIn());
    setWorking(false);
}

QCoro::Task<bool> Account::claim(QString username)
{
    if (!m_session)
        co_return false;
    const QString name = normalized(username);
    if (!isValidUsername(name)) {
        setError(CloudError(CloudError::Case::usernameInvalid).message());
        co_return false;
    }
    setError(std::nullopt);
    setWorking(true);
    QPointer self(this);
    QCoro::Task<Attempt<Profile>> claiming = attempt(m_backend.claimUsername(name));
    const Attempt<Profile> profile = co_await std::move(claiming);
    // The claim may have succeeded although the account object is gone, so the answer comes from
    // the local result alone.
    if (!self)
        co_return profile.value.has_value();
    if (!profile.value) {
        failed(profile.failure);
        co_return false;
    }
    apply(*profile.value);
    setWorking(false);
    co_return true;
}

QCoro::Task<> Account::signOut()
{
    QPointer self(this);
    // The backend promises it never fails; signing out here goes ahead regardless.
    QCoro::Task<Attempt<void>> signingOut = attempt(m_backend.signOut());
    co_await std::move(signingOut);
    if (self)
        clear();
}

QCoro::Task<bool> Account::deleteAccount()
{
    // Noted before the wait, since the session may have been cleared by the time the deletion
    // returns and the cached name must still be removed.
    const std::optional<Uuid> user = m_session ? std::optional(m_session->userID) : std::nullopt;
    setError(std::nullopt);
    setWorking(true);
    QPointer self(this);
    QCoro::Task<Attempt<void>> deleting = attempt(m_backend.deleteAccount());
    const Attempt<void> deleted = co_await std::move(deleting);
    if (!self)
        co_return !deleted.failure;
    if (deleted.failure) {
        failed(deleted.failure);
        co_return false;
    }
    setWorking(false);
    if (user)
        m_defaults.remove(usernameKey(*user));
    clear();
    co_return true;
}

void Account::apply(const Profile& profile)
{
    // A profile that arrives after its session ended, or after another user signed in, is dropped
    // here.
    if (!m_session || profile.id != m_session->userID)
        return;
    m_profileLoaded = true;
    setUsername(profile.username);
    setUsernameRemoved(profile.usernameRemoved);
    // The cache mirrors the profile: a missing username also removes the stored one, so the next
    // restore() does not bring it back.
    const QString key = usernameKey(m_session->userID);
    if (profile.username)
        m_defaults.setString(key, *profile.username);
    else
        m_defaults.remove(key);
    setState(profile.username ? State::signedIn() : State::needsUsername());
}

void Account::clear()
{
    // Leaves the error, the working flag and the cached username alone; the cached name is found
    // again when the same user signs in.
    setSession(std::nullopt);
    setUsername(std::nullopt);
    setUsernameRemoved(false);
    m_profileLoaded = false;
    setState(State::signedOut());
}

std::optional<QString> Account::cachedUsername(const Uuid& user) const
{
    return m_defaults.string(usernameKey(user));
}

void Account::sessionEnded()
{
    // Without a session nothing happens, so a sign-in waiting for its code is not thrown back to
    // signedOut.
    if (m_session)
        clear();
}

void Account::sessionRefused()
{
    // While the backend still holds a session the refusal was passing; the account stays signed in.
    if (m_session && !m_backend.savedSession())
        clear();
}

void Account::failed(std::exception_ptr failure)
{
    const CloudError error = CloudError::from(failure);
    // The message is set after any clearing, so the user still learns why the account was signed
    // out.
    if (error.kind() == CloudError::Case::notSignedIn)
        sessionRefused();
    setError(error.message());
    setWorking(false);
}

bool Account::isPlausibleEmail(QStringView text)
{
    // Keeping empty parts makes "a@@b.c" three pieces and leaves "@b.c" an empty first one, so
    // both are refused.
    const QList<QStringView> pieces = text.split(u'@', Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty())
        return false;
    const QStringView domain = pieces[1];
    return domain.contains(u'.') && !domain.startsWith(u'.') && !domain.endsWith(u'.') && !text.contains(u' ');
}

bool Account::isValidUsername(QStringView text)
{
    // Every allowed character is one UTF-16 unit, so counting units counts characters here.
    if (text.size() < 3 || text.size() > 20)
        return false;
    const bool allowed = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    // "ab_c" passes, while "_abc", "abc_" and "a_b_c" fail.
    return allowed && text.count(u'_') <= 1 && !text.startsWith(u'_') && !text.endsWith(u'_');
}

QString Account::normalized(QStringView text)
{
    // " Ann_1 " becomes "ann_1"; the validity test accepts no capitals, so this has to run first.
    return text.trimmed().toString().toLower();
}

QString Account::codeDigits(QStringView text)
{
    QString digits;
    // Compares with ASCII digits only, as QChar::isDigit() would also accept digits of other
    // scripts.
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}
