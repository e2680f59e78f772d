/*
 * Runs the hosted backend over real HTTP against the loopback service and checks both sides: the
 * value or CloudError a caller gets, and the method, path, query, headers and body that were sent.
 * The service answers from its own state unless a test scripts a reply for a method and path; a
 * scripted reply is used up by the request it answers. Tests usually sign in first and then clear
 * the request log, so that indexes and counts cover just the calls under test. Parameterized
 * suites handle the remote functions, friend request replies, error bodies and refused storage
 * paths.
 */
#include "Kit/Cloud/SupabaseBackend.h"

#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/Kit/Cloud/SupabaseFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Reply = LoopbackService::Reply;
using Request = LoopbackService::Request;
using Ordered = nlohmann::ordered_json;

// Created in upper case on purpose: filters and paths must still carry lower case.
const Uuid petA = *Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const Uuid petB = *Uuid::parse(std::string_view("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

// Reading the profile or the pets needs the user's id for the filter, so both fail before a
// request is made. Signing out with no session is a success and also sends nothing.
TEST_F(SupabaseBackendTest, SendsNothingWithoutASession)
{
    EXPECT_EQ(backend->savedSession(), std::nullopt);
    EXPECT_EQ(failure(backend->profile()), CloudError(CloudError::Case::notSignedIn));
    EXPECT_EQ(failure(backend->pets()), CloudError(CloudError::Case::notSignedIn));
    succeeds(backend->signOut());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(SupabaseBackendTest, SignsInWithAnEmailCodeAndKeepsTheSession)
{
    int ended = 0;
    // Registered before signing in, so that a session event raised by the sign-in itself would be
    // counted if it were mistaken for an ending.
    backend->setOnSessionEnded([&] { ++ended; });
    const CloudSession session = signIn(*backend);
    QCoreApplication::processEvents();   // the initial-session event
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(backend->savedSession(), session);
    EXPECT_EQ(session.email, QStringLiteral("mia@example.com"));

    const auto& sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/auth/v1/otp");
    // Compared as bytes, so the order of the members counts as well as their values.
    EXPECT_EQ(sent[0].body, R"({"create_user":true,"email":"mia@example.com"})");
    EXPECT_EQ(sent[0].header("apikey"), service.key().toUtf8());
    // With no session yet, the service key doubles as the bearer token; later requests carry the
    // session's token instead.
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + service.key().toUtf8());
    EXPECT_EQ(sent[1].path, "/auth/v1/verify");
    EXPECT_EQ(sent[1].json()["type"], "email");
    EXPECT_EQ(sent[1].json()["email"], "mia@example.com");

    // A new backend over the same store holds the session without asking the service.
    service.clearRequests();
    const auto again = makeBackend(store);
    EXPECT_EQ(again->savedSession(), session);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(SupabaseBackendTest, VerifyRefusesAWrongCodeAndAReplyWithoutSession)
{
    service.setStateful(true);
    succeeds(backend->sendCode(QStringLiteral("mia@example.com")));
    EXPECT_EQ(failure(backend->verify(QStringLiteral("mia@example.com"), QStringLiteral("000000x"))),
              CloudError(CloudError::Case::invalidCode));
    // A success status with a user record but no tokens. The backend must not take the 200 for a
    // sign-in, and reports the same error as for a wrong code.
    service.script("POST", "/auth/v1/verify",
                   Reply::json(200, Ordered{{"id", "8a0f6fb0-5f4d-4c7e-9d5e-0c6a7f4f1f10"}, {"email", "mia@example.com"}}));
    EXPECT_EQ(failure(backend->verify(QStringLiteral("mia@example.com"), QStringLiteral("123456"))),
              CloudError(CloudError::Case::invalidCode));
    EXPECT_EQ(backend->savedSession(), std::nullopt);
}

TEST_F(SupabaseBackendTest, ReadsTheOwnProfileWithLowerCaseIdAndTheSessionToken)
{
    const CloudSession session = signIn(*backend);
    service.clearRequests();
    const Profile profile = value(backend->profile());
    EXPECT_EQ(profile.id, session.userID);
    EXPECT_EQ(profile.username, std::nullopt);

    ASSERT_EQ(service.requests().size(), 1u);
    const Request& r = service.requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/rest/v1/profiles");
    // The filter needs the lower-case form of the id, whereas ids inside JSON bodies go out in
    // upper case.
    const std::vector<std::pair<QString, QString>> query{{"select", "id,username,pet_slots,username_removed"},
                                                         {"id", "eq." + session.userID.lower()}};
    EXPECT_EQ(r.queryItems(), query);
    // This media type asks the REST interface for one object instead of a list of rows.
    EXPECT_EQ(r.header("accept"), "application/vnd.pgrst.object+json");
    EXPECT_EQ(r.header("authorization"), bearer());
    // Holds when the header is absent as well as when it is there without a max-age.
    EXPECT_FALSE(r.hasHeader("cache-control") && r.header("cache-control").contains("max-age"));
}

TEST_F(SupabaseBackendTest, ClaimsAUsernameAndReportsATakenOne)
{
    signIn(*backend);
    const Profile claimed = value(backend->claimUsername(QStringLiteral("mia_cat")));
    EXPECT_EQ(claimed.username, QStringLiteral("mia_cat"));
    EXPECT_EQ(service.requests().back().path, "/rest/v1/rpc/claim_username");
    EXPECT_EQ(service.requests().back().body, R"({"name":"mia_cat"})");

    // A store of its own gives the second user a separate session, while the shared service still
    // knows that the name is taken.
    Platform::MemorySessionStore otherStore;
    const auto other = makeBackend(otherStore);
    signIn(*other, QStringLiteral("rue@example.com"));
    EXPECT_EQ(failure(other->claimUsername(QStringLiteral("mia_cat"))), CloudError(CloudError::Case::usernameTaken));
    EXPECT_EQ(failure(other->claimUsername(QStringLiteral("_x"))), CloudError(CloudError::Case::usernameInvalid));
    // From here the replies are scripted successes with unusable content. An empty list is
    // reported as an empty reply, an object that cannot be read as a profile as an unexpected one.
    service.script("POST", "/rest/v1/rpc/claim_username", Reply::json(200, Ordered::array()));
    EXPECT_EQ(failure(other->claimUsername(QStringLiteral("rue"))), CloudError::server("empty reply"));
    service.script("POST", "/rest/v1/rpc/claim_username", Reply::json(200, Ordered{{"id", 3}}));
    const std::optional<CloudError> odd = failure(other->claimUsername(QStringLiteral("rue")));
    ASSERT_TRUE(odd);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix. What follows the prefix is left open.
    EXPECT_EQ(odd->serverText().rfind("unexpected reply: ", 0), 0u);
}

TEST_F(SupabaseBackendTest, PetRowsGoOutAsTheRestInterfaceExpects)
{
    const CloudSession session = signIn(*backend);
    service.clearRequests();
    const QString path = session.userID.lower() + "/" + petA.lower() + ".png";
    succeeds(backend->insertPet(PetRow{petA, session.userID, "Miso", Species::cat, true, path}));
    succeeds(backend->insertPet(PetRow{petB, session.userID, "Rue", Species::dog, false, "x.png"}));
    // Fields without a value are left out of the body, not sent as null: only the name is set, and
    // `{"name":"Ruby"}` is what goes out.
    succeeds(backend->updatePet(petB, PetChanges{std::optional<QString>("Ruby"), std::nullopt, std::nullopt, std::nullopt}));
    // Listed between the update and the first deletion, so both pets are there and the new name
    // shows.
    const std::vector<ServerPet> pets = value(backend->pets());
    succeeds(backend->deletePet(petA));
    succeeds(backend->deletePet(petA));   // already gone: still a success
    succeeds(backend->updatePet(petA, PetChanges{std::optional<QString>("Gone"), std::nullopt, std::nullopt, std::nullopt}));

    ASSERT_EQ(pets.size(), 2u);
    EXPECT_EQ(pets[0].id, petA);   // oldest first
    EXPECT_EQ(pets[1].name, "Ruby");
    // The column list requested below has no image version, so a pet read this way has none.
    EXPECT_EQ(pets[0].imageVersion, std::nullopt);

    const auto& sent = service.requests();
    // One request for each call: inserts at 0 and 1, the update at 2, the list at 3, deletions at
    // 4 and 5, and the update of the deleted pet at 6. The indexes below rely on this.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/rest/v1/pets");
    // Asks the service not to send the written row back.
    EXPECT_EQ(sent[0].header("prefer"), "return=minimal");
    EXPECT_EQ(sent[0].body, QByteArray::fromStdString(PetRow{petA, session.userID, "Miso", Species::cat, true, path}.toJson().dump()));
    EXPECT_EQ(sent[2].method, "PATCH");
    EXPECT_EQ(sent[2].query, "id=eq." + petB.lower().toUtf8());
    EXPECT_EQ(sent[2].body, R"({"name":"Ruby"})");
    EXPECT_EQ(sent[2].header("prefer"), "return=minimal");
    const std::vector<std::pair<QString, QString>> listQuery{{"select", "id,kind,name,species,is_cutout,image_path,xp"},
                                                             {"owner_id", "eq." + session.userID.lower()},
                                                             {"order", "created_at.asc.nullslast"}};
    EXPECT_EQ(sent[3].queryItems(), listQuery);
    EXPECT_EQ(sent[4].method, "DELETE");
    EXPECT_EQ(sent[4].query, "id=eq." + petA.lower().toUtf8());
    EXPECT_EQ(sent[4].header("prefer"), "return=minimal");
}

// An insert refused because the id exists is followed by an update of that id, which makes
// repeating an insert harmless for the owner. For a pet of another account the caller gets
// notYourPet.
TEST_F(SupabaseBackendTest, InsertingAnExistingIdUpdatesItOrRefusesAnotherAccountsPet)
{
    const CloudSession mia = signIn(*backend);
    const PetRow row{petA, mia.userID, "Miso", Species::cat, true, "a.png"};
    succeeds(backend->insertPet(row));
    service.clearRequests();
    PetRow renamed = row;
    renamed.name = "Mochi";
    succeeds(backend->insertPet(renamed));
    const auto& sent = service.requests();
    // The refused insert comes first, then the update.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].method, "PATCH");
    // Unlike a plain updatePet(), which asks for nothing back, this update requests the id of the
    // row it changed.
    EXPECT_EQ(sent[1].query, "id=eq." + petA.lower().toUtf8() + "&select=id");
    EXPECT_EQ(sent[1].header("prefer"), "return=representation");
    EXPECT_EQ(sent[1].body, QByteArray::fromStdString(renamed.changes().toJson().dump()));
    EXPECT_EQ(value(backend->pets()).at(0).name, "Mochi");

    Platform::MemorySessionStore otherStore;
    const auto other = makeBackend(otherStore);
    const CloudSession rue = signIn(*other, QStringLiteral("rue@example.com"));
    // The same pet id under a different owner, so the insert collides with the first user's row.
    EXPECT_EQ(failure(other->insertPet(PetRow{petA, rue.userID, "Mine", Species::dog, false, "b.png"})),
              CloudError(CloudError::Case::notYourPet));

    // The update's own refusal is what the caller gets; another refusal of the insert gets no update.
    service.script("POST", "/rest/v1/pets", Reply::json(409, Ordered{{"code", "23505"}, {"message", "duplicate"}}));
    service.script("PATCH", "/rest/v1/pets", Reply::json(400, Ordered{{"code", "P0001"}, {"message", "not_your_pet"}}));
    EXPECT_EQ(failure(backend->insertPet(row)), CloudError(CloudError::Case::notYourPet));
    service.script("POST", "/rest/v1/pets", Reply::json(400, Ordered{{"code", "P0001"}, {"message", "too_many_saved_pets"}}));
    // Cleared so that the count below covers the last insert alone: one request means no update
    // followed.
    service.clearRequests();
    EXPECT_EQ(failure(backend->insertPet(row)), CloudError(CloudError::Case::tooManySavedPets));
    EXPECT_EQ(service.requests().size(), 1u);
}

// One remote call with the function name and the exact body it must send. The name becomes the
// test's suffix, so it has to be unique and made of letters and digits.
struct FunctionCase {
    const char* name;
    std::function<QCoro::Task<>(SupabaseBackend&)> call;
    const char* function;
    const char* body;
};

// Drops a task's result so that calls with different result types fit the one signature in
// FunctionCase. A CloudError still gets through, because it is thrown out of the co_await.
template <class T>
QCoro::Task<> discarding(QCoro::Task<T> task)
{
    co_await std::move(task);
}

class SupabaseRemoteFunctions : public SupabaseBackendTest, public testing::WithParamInterface<FunctionCase> {};

TEST_P(SupabaseRemoteFunctions, SendTheirNamedParametersInOrderWithUpperCaseIds)
{
    const FunctionCase& c = GetParam();
    // The reply has to be one the call can read, or the test would fail on decoding: a friend
    // request expects a JSON string, while the others accept an empty list.
    service.script("POST", QByteArray("/rest/v1/rpc/") + c.function,
                   Reply::json(200, std::string(c.function) == "send_friend_request" ? Ordered("pending") : Ordered::array()));
    // No sign-in comes before this. Unlike profile() and pets(), these calls need no user id of
    // their own and go out without a session.
    succeeds(c.call(*backend));
    ASSERT_EQ(service.requests().size(), 1u);
    const Request& r = service.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, "");
    EXPECT_EQ(r.header("content-type"), "application/json");
    // A byte comparison, which pins the order of the parameters too: `seconds` goes before
    // `pet_ids`, and `scope` before `kind` and `max_rows`.
    EXPECT_EQ(r.body, c.body);
}

// The edge cases pass through as given: an empty pet list, an empty username and a row limit of 0
// are all sent. Having no active pet is different, since the parameter is left out and the body is
// `{}`. Enum values are sent under the service's own words, such as `top_pet_level` for
// Board::topPet.
INSTANTIATE_TEST_SUITE_P(Cases, SupabaseRemoteFunctions, testing::Values(
    FunctionCase{"ReportPetting", [](SupabaseBackend& b) { return discarding(b.reportPetting({petA, petB}, 42)); }, "report_petting",
                 R"({"seconds":42,"pet_ids":["0F8FAD5B-D9CB-469F-A165-70867728950E","7C9E6679-7425-40DE-944B-E07FC1F90AE7"]})"},
    FunctionCase{"ReportPettingEmpty", [](SupabaseBackend& b) { return discarding(b.reportPetting({}, 0)); }, "report_petting",
                 R"({"seconds":0,"pet_ids":[]})"},
    FunctionCase{"Friends", [](SupabaseBackend& b) { return discarding(b.friends()); }, "friends", "{}"},
    FunctionCase{"SendFriendRequest", [](SupabaseBackend& b) { return discarding(b.sendFriendRequest("rue")); }, "send_friend_request",
                 R"({"username":"rue"})"},
    FunctionCase{"Respond", [](SupabaseBackend& b) { return b.respondToFriendRequest(petA, false); }, "respond_friend_request",
                 R"({"requester":"0F8FAD5B-D9CB-469F-A165-70867728950E","accept":false})"},
    FunctionCase{"RemoveFriend", [](SupabaseBackend& b) { return b.removeFriend(petA); }, "remove_friend",
                 R"({"other":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    FunctionCase{"Block", [](SupabaseBackend& b) { return b.block(petA); }, "block_user", R"({"other":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    FunctionCase{"Unblock", [](SupabaseBackend& b) { return b.unblock(petA); }, "unblock_user", R"({"other":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    FunctionCase{"SetActivePet", [](SupabaseBackend& b) { return b.setActivePet(petB); }, "set_active_pet",
                 R"({"pet":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"},
    FunctionCase{"SetNoActivePet", [](SupabaseBackend& b) { return b.setActivePet(std::nullopt); }, "set_active_pet", "{}"},
    FunctionCase{"ReportUsername", [](SupabaseBackend& b) { return b.reportUsername(""); }, "report_username", R"({"username":""})"},
    FunctionCase{"FriendPets", [](SupabaseBackend& b) { return discarding(b.friendPets(petA)); }, "friend_pets",
                 R"({"friend":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    FunctionCase{"Leaderboard", [](SupabaseBackend& b) { return discarding(b.leaderboard(Board::topPet, BoardScope::global, 50)); },
                 "leaderboard", R"({"scope":"global","kind":"top_pet_level","max_rows":50})"},
    FunctionCase{"WeeklyFriends", [](SupabaseBackend& b) { return discarding(b.leaderboard(Board::weeklyXP, BoardScope::friends, 0)); },
                 "leaderboard", R"({"scope":"friends","kind":"weekly_xp","max_rows":0})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutcomeCase {
    const char* name;
    const char* body;
    // None means that the reply must be refused as unexpected.
    std::optional<FriendRequestOutcome> outcome;
};

class SupabaseFriendRequestReply : public SupabaseBackendTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SupabaseFriendRequestReply, IsExactlyOneOfTwoJsonStrings)
{
    // The body is given raw, not built with Reply::json(), since one of the cases is not valid
    // JSON.
    service.script("POST", "/rest/v1/rpc/send_friend_request", Reply{200, {}, GetParam().body, false});
    const Started<FriendRequestOutcome> sent(backend->sendFriendRequest("rue"));
    // The answer travels over a real connection, so the event loop has to run before the outcome
    // can be read.
    ASSERT_TRUE(sent.waitDone());
    if (GetParam().outcome)
        EXPECT_EQ(sent.value(), GetParam().outcome);
    else
        EXPECT_EQ(sent.error(), CloudError::server("unexpected reply to send_friend_request"));
}

// Matching is exact and case-sensitive. A known word inside an object is refused, and so is text
// with a missing closing quote, which gives the same error as a wrong word and not a parser's
// message.
INSTANTIATE_TEST_SUITE_P(Cases, SupabaseFriendRequestReply, testing::Values(
    OutcomeCase{"Pending", R"("pending")", FriendRequestOutcome::pending},
    OutcomeCase{"Accepted", R"("accepted")", FriendRequestOutcome::accepted},
    OutcomeCase{"CapitalLetter", R"("Accepted")", std::nullopt},
    OutcomeCase{"OtherWord", R"("maybe")", std::nullopt},
    OutcomeCase{"ObjectHoldingIt", R"({"status":"pending"})", std::nullopt},
    OutcomeCase{"Number", "3", std::nullopt},
    OutcomeCase{"Malformed", R"("pending)", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A scripted reply to one request, the call that triggers it and the error it must turn into. The
// expected error can be written as a bare Case, which converts to a CloudError.
struct ErrorCase {
    const char* name;
    QByteArray method;
    QByteArray path;
    Reply reply;
    // Gives the error the call failed with, or none if it succeeded; none never equals the
    // expected error.
    std::function<std::optional<CloudError>(SupabaseBackend&)> call;
    CloudError expected;
};

// The kind of page a gateway sends in place of the service's JSON. With no record to read, only
// the status is left for the error text.
Reply html(int status)
{
    return Reply{status, {{"Content-Type", "text/html"}}, "<html><body>Bad gateway</body></html>", false};
}

class SupabaseErrorBodies : public SupabaseBackendTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(SupabaseErrorBodies, AreClassifiedOnce)
{
    const ErrorCase& c = GetParam();
    signIn(*backend);
    // Scripted after signing in because some cases answer the code or verify request. Set any
    // earlier, the reply would be spent on the sign-in itself.
    service.script(c.method, c.path, c.reply);
    service.clearRequests();
    EXPECT_EQ(c.call(*backend), c.expected);
    // A single request means that no failure is retried, neither a dropped connection nor a 401.
    EXPECT_EQ(service.requests().size(), 1u);
}

using Case = CloudError::Case;
const auto friendsCall = [](SupabaseBackend& b) { return failure(b.friends()); };
const auto deleteCall = [](SupabaseBackend& b) { return failure(b.deleteAccount()); };

// Several cases differ in one detail to show what decides. Code 23505 wins over the message
// `username_taken`. Two 429 replies share an error code, but the one that names a wait of 42
// seconds means tooManyCodes and the other signInBusy. For the account function, status 401 wins
// over `too_soon`, which counts under status 400. The relay header gives "relay error" where a
// plain 502 would give "HTTP 502".
INSTANTIATE_TEST_SUITE_P(Cases, SupabaseErrorBodies, testing::Values(
    ErrorCase{"UniqueKeyDecidesBeforeMessage", "POST", "/rest/v1/rpc/friends",
              Reply::json(409, Ordered{{"code", "23505"}, {"message", "username_taken"}}), friendsCall, Case::alreadyExists},
    ErrorCase{"FunctionCode", "POST", "/rest/v1/rpc/friends",
              Reply::json(400, Ordered{{"code", "P0001"}, {"message", "not_friends"}}), friendsCall, Case::notFriends},
    ErrorCase{"RejectedToken", "POST", "/rest/v1/rpc/friends",
              Reply::json(401, Ordered{{"code", "PGRST301"}, {"message", "JWT expired"}}), friendsCall, Case::notSignedIn},
    ErrorCase{"RecordWithoutCode", "POST", "/rest/v1/rpc/friends",
              Reply::json(400, Ordered{{"message", "odd failure"}}), friendsCall, CloudError::server("odd failure")},
    ErrorCase{"GatewayHtml", "POST", "/rest/v1/rpc/friends", html(502), friendsCall, CloudError::server("HTTP 502")},
    ErrorCase{"DroppedConnection", "POST", "/rest/v1/rpc/friends", Reply::dropped(), friendsCall, Case::offline},
    ErrorCase{"NotAList", "POST", "/rest/v1/rpc/friends", Reply::json(200, Ordered{{"user_id", 1}}), friendsCall,
              CloudError::server("unexpected reply: not a list")},
    ErrorCase{"SendRateLimit", "POST", "/auth/v1/otp",
              Reply::json(429, Ordered{{"code", 429}, {"error_code", "over_email_send_rate_limit"},
                                       {"msg", "For security purposes, you can only request this after 42 seconds."}}),
              [](SupabaseBackend& b) { return failure(b.sendCode("mia@example.com")); }, Case::tooManyCodes},
    ErrorCase{"SendBusy", "POST", "/auth/v1/otp",
              Reply::json(429, Ordered{{"code", 429}, {"error_code", "over_email_send_rate_limit"}, {"msg", "Email rate limit exceeded"}}),
              [](SupabaseBackend& b) { return failure(b.sendCode("mia@example.com")); }, Case::signInBusy},
    ErrorCase{"InvalidEmail", "POST", "/auth/v1/otp",
              Reply::json(400, Ordered{{"code", 400}, {"error_code", "email_address_invalid"}, {"msg", "invalid"}}),
              [](SupabaseBackend& b) { return failure(b.sendCode("mia@")); }, Case::invalidEmail},
    ErrorCase{"ExpiredCode", "POST", "/auth/v1/verify",
              Reply::json(403, Ordered{{"code", 403}, {"error_code", "otp_expired"}, {"msg", "Token has expired or is invalid"}}),
              [](SupabaseBackend& b) { return failure(b.verify("mia@example.com", "1")); }, Case::invalidCode},
    ErrorCase{"StorageRecord", "GET", "/storage/v1/object/pets/a/b.png",
              Reply::json(400, Ordered{{"statusCode", "404"}, {"error", "not_found"}, {"message", "Object not found"}}),
              [](SupabaseBackend& b) { return failure(b.downloadPicture("a/b.png")); }, CloudError::server("Object not found")},
    ErrorCase{"Function401", "POST", "/functions/v1/delete-account", Reply::json(401, Ordered{{"error", "too_soon"}}),
              deleteCall, Case::notSignedIn},
    ErrorCase{"FunctionErrorMember", "POST", "/functions/v1/delete-account", Reply::json(400, Ordered{{"error", "too_soon"}}),
              deleteCall, Case::tooSoon},
    ErrorCase{"FunctionEmpty500", "POST", "/functions/v1/delete-account", Reply{500, {}, {}, false}, deleteCall,
              CloudError::server("HTTP 500")},
    ErrorCase{"FunctionRelay", "POST", "/functions/v1/delete-account",
              Reply{502, {{"x-relay-error", "true"}}, "relay", false}, deleteCall, CloudError::server("relay error")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SupabaseBackendTest, AFailedAccountDeletionKeepsTheSessionAndASuccessEndsIt)
{
    signIn(*backend);
    // Used up by the first attempt, so the second deletion below gets the service's own answer.
    service.script("POST", "/functions/v1/delete-account", Reply::json(401, Ordered{{"msg", "Invalid JWT"}}));
    EXPECT_EQ(failure(backend->deleteAccount()), CloudError(CloudError::Case::notSignedIn));
    EXPECT_TRUE(backend->savedSession());

    int ended = 0;
    backend->setOnSessionEnded([&] { ++ended; });
    // Read before the deletion, which ends the session the token belongs to.
    const QByteArray token = bearer();
    service.clearRequests();
    succeeds(backend->deleteAccount());
    // The deletion has to go first, while the token is still in use. The sign-out that follows is
    // limited to this session by its scope.
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(service.requests()[0].path, "/functions/v1/delete-account");
    EXPECT_EQ(service.requests()[0].method, "POST");
    EXPECT_EQ(service.requests()[0].header("authorization"), token);
    EXPECT_EQ(service.requests()[1].path, "/auth/v1/logout");
    EXPECT_EQ(service.requests()[1].query, "scope=local");
    EXPECT_EQ(backend->savedSession(), std::nullopt);
    EXPECT_EQ(ended, 1);
}

TEST_F(SupabaseBackendTest, SigningOutWorksWithoutTheServiceAndEndsTheSessionOnce)
{
    signIn(*backend);
    int ended = 0;
    backend->setOnSessionEnded([&] { ++ended; });
    // The connection drops during the sign-out request, which must neither surface as an error nor
    // keep the session alive.
    service.script("POST", "/auth/v1/logout", Reply::dropped());
    succeeds(backend->signOut());
    EXPECT_EQ(backend->savedSession(), std::nullopt);
    // Looks in the store itself and not just at the backend's view, because a new backend over the
    // same store would otherwise pick the session up again.
    EXPECT_EQ(store.held(QStringLiteral("sb-127-auth-token")), std::nullopt);
    EXPECT_EQ(ended, 1);
}

TEST_F(SupabaseBackendTest, RefreshesOnceForCallsThatNeedItTogether)
{
    signIn(*backend);
    clockAhead = 3600;   // the token has expired for the backend
    // The new token must outlast the shifted clock: with 7200 against a clock that is 3600 ahead,
    // it is not already expired when it arrives.
    service.setSessionLifetime(7200);
    int ended = 0;
    backend->setOnSessionEnded([&] { ++ended; });
    service.clearRequests();

    // All three calls start before the event loop runs, so each meets the expired token while no
    // refresh has finished.
    const Started friends(backend->friends());
    const Started profile(backend->profile());
    const Started pets(backend->pets());
    ASSERT_TRUE(friends.waitDone() && profile.waitDone() && pets.waitDone());
    EXPECT_FALSE(friends.error() || profile.error() || pets.error());
    // The calls share one refresh; a refresh for each would show up here as three requests.
    EXPECT_EQ(service.requests("/auth/v1/token").size(), 1u);
    EXPECT_EQ(service.requests("/auth/v1/token")[0].query, "grant_type=refresh_token");
    // Each call must have waited for the refresh and gone out with the new token.
    for (const Request& r : service.requests("/rest/"))
        EXPECT_EQ(r.header("authorization"), bearer());
    // Replacing the token is not an end of the session, so the callback stays silent.
    EXPECT_EQ(ended, 0);
}

TEST_F(SupabaseBackendTest, ARefusedRefreshEndsTheSession)
{
    signIn(*backend);
    clockAhead = 3600;
    int ended = 0;
    backend->setOnSessionEnded([&] { ++ended; });
    // The service no longer knows the refresh token, so the expired session cannot be renewed.
    service.script("POST", "/auth/v1/token",
                   Reply::json(400, Ordered{{"code", 400}, {"error_code", "refresh_token_not_found"}, {"msg", "Invalid Refresh Token"}}));
    service.clearRequests();
    EXPECT_EQ(failure(backend->friends()), CloudError(CloudError::Case::notSignedIn));
    EXPECT_EQ(backend->savedSession(), std::nullopt);
    EXPECT_EQ(ended, 1);
    // The call that needed the token is given up without being sent.
    EXPECT_TRUE(service.requests("/rest/").empty());
}

TEST_F(SupabaseBackendTest, StoresPicturesUnderTheUsersFolder)
{
    const CloudSession session = signIn(*backend);
    const QString path = session.userID.lower() + "/" + petA.lower() + ".png";
    service.clearRequests();
    // The hex escape stops at the P, which is not a hex digit, so the data begins with the single
    // byte 0x89.
    succeeds(backend->uploadPicture("\x89PNG one", path));
    succeeds(backend->uploadPicture("\x89PNG two", path));   // replaces
    EXPECT_EQ(value(backend->downloadPicture(path)), QByteArray("\x89PNG two"));
    succeeds(backend->removePicture(path));
    const std::optional<CloudError> missing = failure(backend->downloadPicture(path));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), CloudError::Case::server);
    // The service's text does not alter the message: it equals that of a server error with no text
    // at all.
    EXPECT_EQ(missing->message(), CloudError::server("").message());

    const auto& sent = service.requests();
    // Two uploads, a download, the removal and the failed download, which puts the removal at
    // index 3.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/storage/v1/object/pets/" + path.toUtf8());
    EXPECT_EQ(sent[0].header("cache-control"), "max-age=3600");
    EXPECT_EQ(sent[0].header("content-type"), "image/png");
    // Without this header the storage service refuses to write over an existing object, and the
    // second upload would fail.
    EXPECT_EQ(sent[0].header("x-upsert"), "true");
    EXPECT_EQ(sent[0].body, "\x89PNG one");
    EXPECT_EQ(sent[3].method, "DELETE");
    // The removal addresses the bucket and names the picture in the `prefixes` list of the body,
    // so the path is not part of the URL.
    EXPECT_EQ(sent[3].path, "/storage/v1/object/pets");
    EXPECT_EQ(sent[3].json(), Ordered({{"prefixes", {path.toStdString()}}}));
}

TEST_F(SupabaseBackendTest, PercentEncodesEachPathSegment)
{
    // The slash stays a separator while the space, `#`, `?` and `%` become %20, %23, %3F and %25.
    // The scripted reply is found only if the request carries exactly this encoded path.
    service.script("GET", "/storage/v1/object/pets/a/pic%20name%231%3F%25.png", Reply{200, {}, "png", false});
    EXPECT_EQ(value(backend->downloadPicture("a/pic name#1?%.png")), QByteArray("png"));
    ASSERT_EQ(service.requests().size(), 1u);
    // An unescaped `?` would have cut the path short and left the rest of the name here.
    EXPECT_EQ(service.requests()[0].query, "");
}

TEST_F(SupabaseBackendTest, FollowsOnlySameOriginRedirectsAndGivesUpOnAStalledTransfer)
{
    LoopbackService elsewhere;
    // Status 307 keeps the method and body, which is why the target below is scripted for POST.
    Reply local{307, {{"Location", service.url().toEncoded() + "/rest/v1/rpc/moved"}}, {}, false};
    service.script("POST", "/rest/v1/rpc/friends", local);
    service.script("POST", "/rest/v1/rpc/moved", Reply::json(200, Ordered::array()));
    EXPECT_EQ(value(backend->friends()), std::vector<FriendEntry>{});

    // "localhost" is another origin than "127.0.0.1", though the same machine.
    QUrl away = elsewhere.url();
    away.setHost("localhost");
    Reply foreign{307, {{"Location", away.toEncoded() + "/rest/v1/rpc/friends"}}, {}, false};
    service.script("POST", "/rest/v1/rpc/friends", foreign);
    // A refused redirect looks to the caller like an unreachable service.
    EXPECT_EQ(failure(backend->friends()), CloudError(CloudError::Case::offline));
    // Shows that the redirect was not followed at all, rather than followed and its answer
    // dropped.
    EXPECT_TRUE(elsewhere.requests().empty());

    // Declared before the backend built on it, so it is destroyed after it.
    Platform::MemorySessionStore quickStore;
    Platform::HostedClient::Options quick;
    // Short enough for the held reply below to run into the limit quickly; the client then reports
    // offline.
    quick.transferTimeout = std::chrono::milliseconds(200);
    SupabaseBackend impatient(CloudConfig{service.url(), service.key()}, quickStore, quick);
    service.script("POST", "/rest/v1/rpc/friends", Reply::held());
    EXPECT_EQ(failure(impatient.friends()), CloudError(CloudError::Case::offline));
}

struct UnsafePath {
    const char* name;
    const char* path;
};
class SupabaseUnsafePaths : public SupabaseBackendTest, public testing::WithParamInterface<UnsafePath> {};

TEST_P(SupabaseUnsafePaths, AreRefusedBeforeAnyRequest)
{
    // Decoded as UTF-8, so the two bytes of the NextLine case become the one control character
    // U+0085.
    const QString path = QString::fromUtf8(GetParam().path);
    const CloudError refused = CloudError::server("unsafe storage path");
    EXPECT_EQ(failure(backend->uploadPicture("png", path)), refused);
    EXPECT_EQ(failure(backend->removePicture(path)), refused);
    EXPECT_EQ(failure(backend->downloadPicture(path)), refused);
    // The check comes before any traffic, for uploading, removing and downloading alike.
    EXPECT_TRUE(service.requests().empty());
}

// Together these give the rule for a path: each part between slashes must be non-empty and neither
// `.` nor `..`, and no backslash or control character may occur, including 0x7F and those above it
// such as U+0085.
INSTANTIATE_TEST_SUITE_P(Cases, SupabaseUnsafePaths,
                         testing::Values(UnsafePath{"Empty", ""}, UnsafePath{"Absolute", "/a/b.png"},
                                         UnsafePath{"EmptyPart", "a//b.png"}, UnsafePath{"TrailingSlash", "a/b.png/"},
                                         UnsafePath{"LeadingDot", "./b.png"}, UnsafePath{"DotPart", "a/./b.png"},
                                         UnsafePath{"Parent", ".."}, UnsafePath{"ParentPart", "a/../../b.png"},
                                         UnsafePath{"Backslash", "a\\b.png"}, UnsafePath{"LineFeed", "a/b\n.png"},
                                         UnsafePath{"Tab", "a/\tb.png"}, UnsafePath{"Delete", "a/b\x7f.png"},
                                         UnsafePath{"NextLine", "a/b\xc2\x85.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
