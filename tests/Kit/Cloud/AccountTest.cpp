/*
 * Drives an Account through signing in, restoring, choosing a username, signing out and deletion,
 * against a backend whose answers, failures and held calls are scripted first. The script has to
 * come before the call, since most operations run to their end at once; the profile load after
 * restore() waits for a turn of the event loop. Each case then compares the state, the message and
 * the calls that reached the backend. Usernames are also cached in a Defaults store in a temporary
 * folder, under a key for each user id.
 */
#include "Kit/Cloud/Account.h"

#include "Kit/Cloud/CloudError.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using Op = ScriptedBackend::Op;
using State = Account::State;
using Case = CloudError::Case;

namespace {

const Uuid me = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const Uuid other = *Uuid::parse(std::string_view("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const CloudSession session{me, QStringLiteral("rue@example.com")};
// The ids stand in capitals here though they are parsed from lower case above. The account must
// build its key in this form, or names cached earlier would not be found.
const QString myKey = QStringLiteral("cloud.username.0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString otherKey = QStringLiteral("cloud.username.7C9E6679-7425-40DE-944B-E07FC1F90AE7");

Profile profile(std::optional<QString> username, bool removed = false, const Uuid& id = me)
{
    return Profile{id, std::move(username), 3, removed};
}

// Expected messages come from CloudError itself, so a change of wording does not break the tests.
QString message(Case c)
{
    return CloudError(c).message();
}

struct AccountTest : testing::Test {
    QTemporaryDir dir;
    Platform::Defaults defaults{QString(Platform::Defaults::standardDomain), dir.path()};
    ScriptedBackend backend;
    // Declared last, so that it is destroyed before the backend and the defaults it was built on.
    Account account{backend, defaults};

    // A code was sent to the session's address; the backend's calls so far are forgotten.
    void codeSent()
    {
        const Started<> sending(account.sendCode(*session.email));
        ASSERT_EQ(account.state(), State::codeSent(*session.email));
        backend.clearCalls();
    }
    // Signed in with a profile that holds a username.
    void signedIn()
    {
        backend.setSavedSession(session);
        // The answer has to be in place before the events are processed, because that is when the
        // profile call goes out. Without a saved session restore() would return nothing and the
        // helper would stop.
        backend.answer<Op::profile>(profile(QStringLiteral("rue")));
        ASSERT_TRUE(account.restore());
        QCoreApplication::processEvents();
        ASSERT_EQ(account.state(), State::signedIn());
        backend.clearCalls();
    }
    // Checks the number of calls along with the text: with exactly one call it gives that call's
    // first argument, otherwise a text such as "<2 calls>", which matches no expected value and
    // shows the count in the failure.
    [[nodiscard]] std::string argument(Op op) const
    {
        const auto calls = backend.calls(op);
        return calls.size() == 1 ? calls[0].arguments[0].get<std::string>() : "<" + std::to_string(calls.size()) + " calls>";
    }
};

}   // namespace

struct EmailCase {
    // Becomes the end of the test's name, so it must be unique in its list and hold no spaces or
    // punctuation. The same goes for the other case tables.
    const char* name;
    const char* typed;
    bool plausible;
};

class AccountEmail : public AccountTest, public testing::WithParamInterface<EmailCase> {};

TEST_P(AccountEmail, OnlyAPlausibleAddressIsSent)
{
    const EmailCase& c = GetParam();
    const Started<> sending(account.sendCode(QString::fromUtf8(c.typed)));
    // A refused address also ends the task at once, with working() off again. An accepted one
    // needs no scripted answer, since the backend lets sendCode succeed by default.
    ASSERT_TRUE(sending.done());
    EXPECT_FALSE(account.working());
    if (c.plausible) {
        EXPECT_EQ(backend.calls(Op::sendCode).size(), 1u);
        EXPECT_EQ(account.state().kind, State::Kind::codeSent);
        EXPECT_EQ(account.error(), std::nullopt);
    } else {
        EXPECT_TRUE(backend.calls().empty());
        EXPECT_EQ(account.state(), State::signedOut());
        EXPECT_EQ(account.error(), message(Case::invalidEmail));
    }
}

// The refused addresses each break one rule: exactly one @, something before it, and a domain with
// a dot that is neither its first nor its last character. White space inside is refused, whereas
// at the ends it is trimmed, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Cases, AccountEmail, testing::Values(
    EmailCase{"Plain", "rue@example.com", true},
    EmailCase{"SubdomainAndPlus", "rue+pets@mail.example.co", true},
    EmailCase{"TwoAts", "rue@cat@example.com", false},
    EmailCase{"NoAt", "rue.example.com", false},
    EmailCase{"NothingBeforeAt", "@example.com", false},
    EmailCase{"DomainWithoutDot", "rue@example", false},
    EmailCase{"DomainStartsWithDot", "rue@.example.com", false},
    EmailCase{"DomainEndsWithDot", "rue@example.com.", false},
    EmailCase{"SpaceInside", "rue cat@example.com", false},
    EmailCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, SendCodeSendsAndKeepsTheTrimmedAddress)
{
    // Set beforehand so that the later check proves a successful send clears an old message.
    account.setError(message(Case::notConfigured));
    const Started<> sending(account.sendCode(QStringLiteral("  rue@example.com\n")));
    EXPECT_EQ(argument(Op::sendCode), "rue@example.com");
    EXPECT_EQ(account.state(), State::codeSent(QStringLiteral("rue@example.com")));
    EXPECT_EQ(account.error(), std::nullopt);
    EXPECT_FALSE(account.working());
}

TEST_F(AccountTest, AFailedSendKeepsTheStateAndShowsTheMessage)
{
    backend.fail(Op::sendCode, Case::tooManyCodes);
    // Counts the changes, because working() is already off again by the time the call returns. A
    // failure must still switch it off.
    QSignalSpy working(&account, &Account::workingChanged);
    const Started<> sending(account.sendCode(QStringLiteral("rue@example.com")));
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.error(), message(Case::tooManyCodes));
    EXPECT_FALSE(account.working());
    EXPECT_EQ(working.count(), 2);   // on, then off
}

TEST_F(AccountTest, ResendAndChangeEmailActOnlyOnceACodeWasSent)
{
    // Before a code was sent there is no address to send to again, so both calls must pass without
    // a backend call or a change of state.
    const Started<> early(account.resendCode());
    account.changeEmail();
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_EQ(account.state(), State::signedOut());

    // Also clears the recorded calls, so that argument() below sees the resend alone.
    codeSent();
    const Started<> again(account.resendCode());
    EXPECT_EQ(argument(Op::sendCode), "rue@example.com");
    account.setError(message(Case::offline));
    account.changeEmail();
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.error(), std::nullopt);
}

struct CodeCase {
    const char* name;
    const char* typed;
    const char* sent;   // nullptr: refused without a backend call
};

class AccountCode : public AccountTest, public testing::WithParamInterface<CodeCase> {};

TEST_P(AccountCode, OnlySixDigitsGoOut)
{
    const CodeCase& c = GetParam();
    // Leaves no recorded calls behind, which is what lets the refused branch demand that the whole
    // list is empty. Refusal keeps the code step open, so the user can type again.
    codeSent();
    const Started<> verifying(account.verify(QString::fromUtf8(c.typed)));
    ASSERT_TRUE(verifying.done());
    if (c.sent) {
        ASSERT_EQ(backend.calls(Op::verify).size(), 1u);
        EXPECT_EQ(backend.calls(Op::verify)[0].arguments.dump(), std::string(R"(["rue@example.com",")") + c.sent + "\"]");
    } else {
        EXPECT_TRUE(backend.calls().empty());
        EXPECT_EQ(account.error(), message(Case::invalidCode));
        EXPECT_EQ(account.state(), State::codeSent(QStringLiteral("rue@example.com")));
        EXPECT_FALSE(account.working());
    }
}

// Other characters are dropped before the digits are counted: " 12a34b56\n" leaves 123456 and goes
// out, while 123 followed by three mathematical digits leaves 123 and is refused. Some literals
// are split in two because a \x escape takes in every hex digit that follows, so "\xBA456" would
// be read as one character.
INSTANTIATE_TEST_SUITE_P(Cases, AccountCode, testing::Values(
    CodeCase{"Plain", "123456", "123456"},
    CodeCase{"SpaceInside", "123 456", "123456"},
    CodeCase{"DashInside", "123-456", "123456"},
    CodeCase{"LettersAndBreaks", " 12a34b56\n", "123456"},
    CodeCase{"EmojiBetweenDigits", "123\xF0\x9F\x98\xBA" "456", "123456"},
    CodeCase{"FiveDigits", "12345", nullptr},
    CodeCase{"SevenDigits", "1234567", nullptr},
    CodeCase{"Empty", "", nullptr},
    // Digits of other scripts are dropped, as the code field drops them.
    CodeCase{"ArabicIndicDigits", "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6", nullptr},
    CodeCase{"FullwidthDigits", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96", nullptr},
    CodeCase{"ThreeMathematicalDigits", "123\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x91", nullptr},
    CodeCase{"SixAsciiAmongOtherDigits", "12\xD9\xA3" "3456", "123456"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, CodeDigitsKeepOnlyZeroToNine)
{
    // The Arabic-Indic four, the fullwidth five and the mathematical eight, written as escapes,
    // fall out, and the plain 5 after the fullwidth one stays. Nine digits come back, so
    // codeDigits() sets no limit of six; verify() judges the length.
    EXPECT_EQ(Account::codeDigits(QStringLiteral("0 1-2a3\u0664\uFF155\U0001D7D66789")), QStringLiteral("012356789"));
}

TEST_F(AccountTest, VerifyOutsideTheCodeStepDoesNothing)
{
    QSignalSpy error(&account, &Account::errorChanged);
    QSignalSpy state(&account, &Account::stateChanged);
    // Two digits would bring the invalid code message during the code step. Here nothing is
    // announced, so the step has to be checked before the code.
    const Started<> verifying(account.verify(QStringLiteral("12")));
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_EQ(error.count() + state.count(), 0);
}

struct VerifyCase {
    const char* name;
    std::optional<Profile> profile;   // none: the profile call fails
    State state;
    std::optional<QString> username;
};

class AccountVerified : public AccountTest, public testing::WithParamInterface<VerifyCase> {};

TEST_P(AccountVerified, EndsSignedInOrAskingForAUsername)
{
    const VerifyCase& c = GetParam();
    codeSent();
    // An older cached name shows what each outcome does to the cache: a loaded username replaces
    // it, a profile without one removes it, and a failed load leaves it in use.
    defaults.setString(myKey, QStringLiteral("cached"));
    backend.answer<Op::verify>(session);
    if (c.profile)
        backend.answer<Op::profile>(*c.profile);
    else
        backend.fail(Op::profile, Case::offline);

    const Started<> verifying(account.verify(QStringLiteral("123456")));
    EXPECT_EQ(account.state(), c.state);
    EXPECT_EQ(account.session(), session);
    EXPECT_EQ(account.email(), session.email);
    EXPECT_EQ(account.username(), c.username);
    // A failed load does not undo the sign-in. It leaves needsProfile() set, which marks the
    // profile as still to be fetched.
    EXPECT_EQ(account.needsProfile(), !c.profile);
    EXPECT_EQ(defaults.string(myKey), c.username);
    EXPECT_EQ(account.error(), std::nullopt);
    EXPECT_FALSE(account.working());
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountVerified, testing::Values(
    VerifyCase{"WithUsername", profile(QStringLiteral("rue")), State::signedIn(), QStringLiteral("rue")},
    VerifyCase{"WithoutUsername", profile(std::nullopt), State::needsUsername(), std::nullopt},
    VerifyCase{"ProfileFailsKeepsTheCachedName", std::nullopt, State::signedIn(), QStringLiteral("cached")}),
    [](const auto& info) { return std::string(info.param.name); });

class AccountVerifyFailure : public AccountTest, public testing::WithParamInterface<Case> {};

// Even notSignedIn keeps the code step here: there is no session yet that could be lost. The
// profile must not be asked for, since that call follows a successful verify.
TEST_P(AccountVerifyFailure, StaysAtTheCodeStepWithTheMessage)
{
    codeSent();
    backend.fail(Op::verify, GetParam());
    const Started<> verifying(account.verify(QStringLiteral("123456")));
    EXPECT_EQ(account.state(), State::codeSent(QStringLiteral("rue@example.com")));
    EXPECT_EQ(account.session(), std::nullopt);
    EXPECT_EQ(account.error(), message(GetParam()));
    EXPECT_FALSE(account.working());
    EXPECT_TRUE(backend.calls(Op::profile).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountVerifyFailure,
                         testing::Values(Case::invalidCode, Case::tooManyCodes, Case::signInBusy, Case::offline,
                                         Case::server, Case::notSignedIn),
                         [](const auto& info) {
                             switch (info.param) {
                             case Case::invalidCode: return std::string("InvalidCode");
                             case Case::tooManyCodes: return std::string("TooManyCodes");
                             case Case::signInBusy: return std::string("SignInBusy");
                             case Case::offline: return std::string("Offline");
                             case Case::server: return std::string("Server");
                             case Case::notSignedIn: return std::string("NotSignedIn");
                             // Gives any error added to the list later a valid and unique name by
                             // its position, such as Case6.
                             default: return "Case" + std::to_string(info.index);
                             }
                         });

TEST_F(AccountTest, SessionEndingWhileTheProfileLoadsLeavesTheAccountSignedOut)
{
    // Both rounds use the same account. The second can start because the first ends signed out,
    // from where a code can be sent again.
    for (const bool profileFails : {true, false}) {
        SCOPED_TRACE(profileFails ? "profile fails" : "profile arrives");
        codeSent();
        backend.answer<Op::verify>(session);
        // Stops verify() between its two backend calls: the session is already set, the profile
        // still awaited. That is the gap in which the session ends.
        backend.hold(Op::profile);
        const Started<> verifying(account.verify(QStringLiteral("123456")));
        ASSERT_EQ(account.session(), session);

        backend.endSession();
        EXPECT_EQ(account.state(), State::signedOut());
        if (profileFails)
            backend.releaseFailing(Op::profile, Case::offline);
        else
            backend.release<Op::profile>(profile(QStringLiteral("rue")));
        // The late answer must still let the task finish, or working() would stay on. But it may
        // change nothing else: a profile that arrives now must not sign the account in again or
        // write its name to the cache.
        ASSERT_TRUE(verifying.done());
        EXPECT_EQ(account.state(), State::signedOut());
        EXPECT_EQ(account.session(), std::nullopt);
        EXPECT_FALSE(account.working());
        EXPECT_FALSE(defaults.contains(myKey));
    }
}

TEST_F(AccountTest, RestoreWithoutASavedSessionSignsOutAndKeepsTheMessage)
{
    account.setError(message(Case::notConfigured));
    EXPECT_FALSE(account.restore());
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.error(), message(Case::notConfigured));
    // Gives a wrongly scheduled profile load the chance to run, so that the empty call list means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.calls().empty());
}

struct RestoreCase {
    const char* name;
    std::optional<QString> cached;
    std::optional<QString> loaded;   // the profile's username
    State state;
};

class AccountRestored : public AccountTest, public testing::WithParamInterface<RestoreCase> {};

TEST_P(AccountRestored, IsSignedInAtOnceThenFollowsTheProfile)
{
    const RestoreCase& c = GetParam();
    if (c.cached)
        defaults.setString(myKey, *c.cached);
    // A bystander: the name cached for another user must come through the restore untouched.
    defaults.setString(otherKey, QStringLiteral("someone"));
    backend.setSavedSession(session);
    // The second argument marks the username as removed, so usernameRemoved() below can only have
    // come from the loaded profile.
    backend.answer<Op::profile>(profile(c.loaded, true));

    const std::optional<TaskHandle> loading = account.restore();
    ASSERT_TRUE(loading);
    // The saved session alone is enough to be signed in, even with no cached name. The profile
    // corrects this a turn later: in the second case the state goes from signedIn to
    // needsUsername.
    EXPECT_EQ(account.state(), State::signedIn());
    EXPECT_EQ(account.username(), c.cached);
    EXPECT_TRUE(account.needsProfile());
    EXPECT_TRUE(backend.calls().empty());   // the profile loads on the next turn

    QCoreApplication::processEvents();
    EXPECT_TRUE(loading->isDone());
    EXPECT_EQ(account.state(), c.state);
    EXPECT_EQ(account.username(), c.loaded);
    EXPECT_TRUE(account.usernameRemoved());
    EXPECT_FALSE(account.needsProfile());
    EXPECT_EQ(defaults.string(myKey), c.loaded);
    EXPECT_EQ(defaults.string(otherKey), QStringLiteral("someone"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountRestored, testing::Values(
    RestoreCase{"CachedThenLoaded", QStringLiteral("old"), QStringLiteral("rue"), State::signedIn()},
    RestoreCase{"NothingCachedNoUsername", std::nullopt, std::nullopt, State::needsUsername()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, ACachedValueThatIsNotATextCountsAsAbsent)
{
    defaults.setInteger(myKey, 7);
    backend.setSavedSession(session);
    // No profile can arrive, so a username could come from the cache alone. The number 7 stored
    // there must not turn up as the text "7".
    backend.hold(Op::profile);
    account.restore();
    EXPECT_EQ(account.username(), std::nullopt);
}

TEST_F(AccountTest, AProfileOfAnotherUserIsIgnored)
{
    backend.setSavedSession(session);
    // The profile carries the id of the other user, while the session belongs to me. None of it
    // may be taken over, and needsProfile() stays set because the right profile has still not
    // come.
    backend.answer<Op::profile>(profile(QStringLiteral("stranger"), false, other));
    account.restore();
    QCoreApplication::processEvents();
    EXPECT_EQ(account.state(), State::signedIn());
    EXPECT_EQ(account.username(), std::nullopt);
    EXPECT_TRUE(account.needsProfile());
    EXPECT_FALSE(defaults.contains(otherKey) || defaults.contains(myKey));
}

TEST_F(AccountTest, RefreshDropsFailuresButARefusedSessionSignsOut)
{
    // Three failed refreshes follow on one account. A server error is dropped. notSignedIn is
    // dropped too while the backend still has a saved session. Signing out takes both: the refusal
    // and no saved session left.
    signedIn();
    account.setError(message(Case::offline));
    backend.fail(Op::profile, Case::server);
    const Started<> dropped(account.refreshProfile());
    EXPECT_EQ(account.state(), State::signedIn());

    backend.fail(Op::profile, Case::notSignedIn);   // the backend still holds the session
    const Started<> passing(account.refreshProfile());
    EXPECT_EQ(account.state(), State::signedIn());

    backend.setSavedSession(std::nullopt);
    backend.fail(Op::profile, Case::notSignedIn);
    const Started<> refused(account.refreshProfile());
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.error(), message(Case::offline));   // refreshing never writes a message
}

TEST_F(AccountTest, EveryAssignmentIsAnnounced)
{
    signedIn();
    QSignalSpy username(&account, &Account::usernameChanged);
    QSignalSpy state(&account, &Account::stateChanged);
    // The same username as before: the signals are sent on assignment, without comparing old and
    // new, so listeners must expect a signal that brings no change.
    backend.answer<Op::profile>(profile(QStringLiteral("rue")));
    const Started<> refreshing(account.refreshProfile());
    EXPECT_EQ(username.count(), 1);
    EXPECT_EQ(state.count(), 1);
}

struct UsernameCase {
    const char* name;
    const char* typed;
    const char* claimed;   // nullptr: refused without a backend call
};

class AccountUsername : public AccountTest, public testing::WithParamInterface<UsernameCase> {};

// The typed name is trimmed and put in lower case before it is checked, and the backend receives
// that form. The username and the cache then take the name from the profile that the backend
// returns.
TEST_P(AccountUsername, OnlyAValidNormalizedNameIsClaimed)
{
    const UsernameCase& c = GetParam();
    signedIn();
    if (c.claimed)
        backend.answer<Op::claimUsername>(profile(QString::fromUtf8(c.claimed)));
    const Started<bool> claiming(account.claim(QString::fromUtf8(c.typed)));
    ASSERT_TRUE(claiming.done());
    EXPECT_EQ(claiming.value(), c.claimed != nullptr);
    if (c.claimed) {
        EXPECT_EQ(argument(Op::claimUsername), c.claimed);
        EXPECT_EQ(account.username(), QString::fromUtf8(c.claimed));
        EXPECT_EQ(defaults.string(myKey), QString::fromUtf8(c.claimed));
    } else {
        EXPECT_TRUE(backend.calls().empty());
        EXPECT_EQ(account.error(), message(Case::usernameInvalid));
    }
}

// Lengths of 3 and 20 pass, 2 and 21 do not. One underscore inside is allowed, as in rue_cat, but
// not at either end and not twice. The accented literal is split because its e would otherwise be
// read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(Cases, AccountUsername, testing::Values(
    UsernameCase{"TrimmedAndLowerCased", "  Rue_Cat \n", "rue_cat"},
    UsernameCase{"ThreeCharacters", "r2d", "r2d"},
    UsernameCase{"TwentyCharacters", "abcdefghij0123456789", "abcdefghij0123456789"},
    UsernameCase{"TwoCharacters", "ru", nullptr},
    UsernameCase{"TwentyOneCharacters", "abcdefghij0123456789k", nullptr},
    UsernameCase{"UnderscoreFirst", "_rue", nullptr},
    UsernameCase{"UnderscoreLast", "rue_", nullptr},
    UsernameCase{"TwoUnderscores", "r_u_e", nullptr},
    UsernameCase{"Hyphen", "ru-e", nullptr},
    UsernameCase{"InnerSpace", "ru e", nullptr},
    UsernameCase{"AccentedLetter", "r\xC3\xBC" "e", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, ClaimWithoutASessionChangesNothing)
{
    QSignalSpy error(&account, &Account::errorChanged);
    QSignalSpy working(&account, &Account::workingChanged);
    // The name itself is valid, so false can only be due to the missing session. No message is
    // shown and working() is not even switched on for a moment.
    const Started<bool> claiming(account.claim(QStringLiteral("rue")));
    EXPECT_EQ(claiming.value(), false);
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_EQ(error.count() + working.count(), 0);
}

struct ClaimFailureCase {
    const char* name;
    Case failure;
    // Whether the backend still has a saved session when the claim fails. It decides the outcome
    // for notSignedIn alone: the Server case has none either and stays signed in.
    bool backendKeepsSession;
    State state;
};

class AccountClaimFailure : public AccountTest, public testing::WithParamInterface<ClaimFailureCase> {};

TEST_P(AccountClaimFailure, ShowsTheMessageAndSignsOutOnlyWhenTheSessionIsGone)
{
    const ClaimFailureCase& c = GetParam();
    signedIn();
    // Has to come after signedIn(), which sets a saved session of its own.
    if (!c.backendKeepsSession)
        backend.setSavedSession(std::nullopt);
    backend.fail(Op::claimUsername, c.failure);
    const Started<bool> claiming(account.claim(QStringLiteral("newname")));
    EXPECT_EQ(claiming.value(), false);
    EXPECT_EQ(account.error(), message(c.failure));
    EXPECT_EQ(account.state(), c.state);
    // A failed claim keeps the earlier username; it goes only together with the session.
    EXPECT_EQ(account.username(), c.state == State::signedIn() ? std::optional(QStringLiteral("rue")) : std::nullopt);
    EXPECT_FALSE(account.working());
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountClaimFailure, testing::Values(
    ClaimFailureCase{"Taken", Case::usernameTaken, true, State::signedIn()},
    ClaimFailureCase{"Reserved", Case::usernameReserved, true, State::signedIn()},
    ClaimFailureCase{"Inappropriate", Case::usernameInappropriate, true, State::signedIn()},
    ClaimFailureCase{"Private", Case::usernamePrivate, true, State::signedIn()},
    ClaimFailureCase{"InvalidOnTheServer", Case::usernameInvalid, true, State::signedIn()},
    ClaimFailureCase{"Offline", Case::offline, true, State::signedIn()},
    ClaimFailureCase{"Server", Case::server, false, State::signedIn()},
    ClaimFailureCase{"RefusedWhileTheBackendHoldsTheSession", Case::notSignedIn, true, State::signedIn()},
    ClaimFailureCase{"RefusedWithoutASavedSession", Case::notSignedIn, false, State::signedOut()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, ClaimingFromTheUsernameStepSignsIn)
{
    backend.setSavedSession(session);
    // A profile without a username, marked as removed, leads to the username step. The claim's
    // answer has the mark off, so the last check shows that the whole returned profile is taken
    // over, not just the name.
    backend.answer<Op::profile>(profile(std::nullopt, true));
    account.restore();
    QCoreApplication::processEvents();
    ASSERT_EQ(account.state(), State::needsUsername());

    backend.answer<Op::claimUsername>(profile(QStringLiteral("rue")));
    const Started<bool> claiming(account.claim(QStringLiteral("Rue")));
    EXPECT_EQ(claiming.value(), true);
    EXPECT_EQ(account.state(), State::signedIn());
    EXPECT_FALSE(account.usernameRemoved());
}

TEST_F(AccountTest, SignOutClearsEverythingButTheMessageAndTheCachedName)
{
    signedIn();
    account.setError(message(Case::offline));
    const Started<> signingOut(account.signOut());
    EXPECT_EQ(backend.calls(Op::signOut).size(), 1u);
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.session(), std::nullopt);
    EXPECT_EQ(account.username(), std::nullopt);
    EXPECT_FALSE(account.needsProfile());
    EXPECT_EQ(account.error(), message(Case::offline));
    // The cached name outlives a sign-out, so it is there for the next sign-in before a profile
    // has loaded. Deleting the account removes it.
    EXPECT_EQ(defaults.string(myKey), QStringLiteral("rue"));
}

TEST_F(AccountTest, DeletingRemovesOnlyThisAccountsCachedName)
{
    signedIn();
    // Shows that the deletion removes one key and does not clear the whole store.
    defaults.setString(otherKey, QStringLiteral("someone"));
    const Started<bool> deleting(account.deleteAccount());
    EXPECT_EQ(deleting.value(), true);
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_FALSE(account.working());
    EXPECT_FALSE(defaults.contains(myKey));
    EXPECT_EQ(defaults.string(otherKey), QStringLiteral("someone"));
}

TEST_F(AccountTest, AFailedDeletionChangesNothingButTheMessage)
{
    signedIn();
    // The backend is asked first and local data goes after it agrees. Were the order reversed,
    // this failure would leave a live account without its session or cached name.
    backend.fail(Op::deleteAccount, Case::offline);
    const Started<bool> deleting(account.deleteAccount());
    EXPECT_EQ(deleting.value(), false);
    EXPECT_EQ(account.state(), State::signedIn());
    EXPECT_EQ(account.session(), session);
    EXPECT_EQ(defaults.string(myKey), QStringLiteral("rue"));
    EXPECT_EQ(account.error(), message(Case::offline));
    EXPECT_FALSE(account.working());
}

TEST_F(AccountTest, TheSessionEndingSignsOutOnlyWhenSignedIn)
{
    QSignalSpy state(&account, &Account::stateChanged);
    // With nobody signed in the notice is ignored entirely: not even a stateChanged for an
    // unchanged signedOut.
    backend.endSession();
    EXPECT_EQ(state.count(), 0);

    signedIn();
    backend.endSession();
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(account.session(), std::nullopt);
}

TEST_F(AccountTest, AnAnswerAfterTheAccountIsGoneIsDropped)
{
    codeSent();
    backend.hold(Op::verify);
    // Lives outside the block so that the task can still be watched after its account is
    // destroyed.
    std::optional<Started<>> verifying;
    {
        Account shortLived(backend, defaults);
        // Needed for this account's own code step; codeSent() above moved the fixture's account,
        // and verify() outside that step would return without a backend call.
        shortLived.sendCode(*session.email);
        verifying.emplace(shortLived.verify(QStringLiteral("123456")));
    }
    // The answer reaches a task whose account no longer exists. The task must end without touching
    // it, and the missing profile call shows that the sign-in did not go on.
    backend.release<Op::verify>(session);
    EXPECT_TRUE(verifying->done());
    EXPECT_TRUE(backend.calls(Op::profile).empty());
}
