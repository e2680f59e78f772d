/*
 * Carries out account, pet, picture and friend operations through one HostedClient and turns the
 * replies into records. Table requests go straight to rest(), remote functions go through rpc(),
 * and pictures use the client's storage calls once checkPath() has passed their path. A failed
 * client call becomes a CloudError in classified(), except in signOut(), which only notes it. Most
 * replies are decoded after that try block, by decodedList() or decodeOne(), which convert their
 * own failures. The session lives in the client, so savedSession() and userID() read it anew at
 * each call.
 */
#include "Kit/Cloud/SupabaseBackend.h"

#include "Kit/Cloud/ClientError.h"
#include "Kit/Cloud/CloudJson.h"
#include "Kit/Cloud/FriendPicture.h"
#include "Kit/JsonRecord.h"
#include "Platform/Failures/Failures.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>

namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;
using Platform::RestRequest;

// Leave "id" and "pet_slots" in: Profile::fromJson() requires both.
constexpr const char* profileColumns = "id,username,pet_slots,username_removed";
// Must name every key that ServerPet::fromJson() requires: the reply holds only the columns asked
// for, and pets() would fail to decode it without one of them.
constexpr const char* petColumns = "id,kind,name,species,is_cutout,image_path,xp";
constexpr const char* bucket = "pets";

static_assert(Platform::HostedClient::downloadLimit > FriendPicture::maxBytes,
              "every picture that the picture check takes downloads whole");

// The failure that is under way, as the cloud error to throw.
CloudError classified()
{
    // Call it only inside a catch block: elsewhere std::current_exception() is null and there is
    // nothing to classify.
    return ClientError::cloudError(std::current_exception());
}

Json parsed(const QByteArray& body)
{
    // Throws on malformed or empty text, so callers run it inside a try that turns the failure
    // into a CloudError.
    return Json::parse(body.begin(), body.end());
}

QByteArray bytes(const Ordered& json)
{
    return QByteArray::fromStdString(json.dump());
}

QString eq(const Uuid& id)
{
    // PostgREST's filter form: paired with the column "id" it gives id=eq.<uuid>, which matches
    // rows with exactly that value.
    return QStringLiteral("eq.") + id.lower();
}

// A reply that does not decode goes to CloudError::from() and not through the client's
// classification, because the request itself succeeded. What leaves is a CloudError already, so
// callers use this outside their own try.
template <class Record>
std::vector<Record> decodedList(const QByteArray& body)
{
    try {
        return CloudJson::list<Record>(parsed(body));
    } catch (...) {
        throw CloudError::from(std::current_exception());
    }
}

// One record, or the first of an array of them.
template <class Record>
Record decodeOne(const QByteArray& body)
{
    // Held in an optional because an empty array yields no record. The check comes after the try,
    // so its error skips the conversion in the catch.
    std::optional<Record> record;
    try {
        const Json json = parsed(body);
        if (!json.is_array())
            record = Record::fromJson(json);
        else if (const std::vector<Record> records = CloudJson::list<Record>(json); !records.empty())
            record = records.front();
    } catch (...) {
        throw CloudError::from(std::current_exception());
    }
    if (!record)
        throw CloudError::server("empty reply");
    return *std::move(record);
}

// The item name the client keeps its session under: "sb-<first label of the host>-auth-token".
QString storageKey(const QUrl& url)
{
    // Only the first label of the host counts. With another form of name, a session saved earlier
    // would not be found.
    return QStringLiteral("sb-%1-auth-token").arg(url.host().section(u'.', 0, 0));
}

// Refused before any request: a path that could leave the bucket's folder or change what the
// address means.
void checkPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        throw CloudError::server("unsafe storage path");
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            throw CloudError::server("unsafe storage path");
    // Segments are compared whole: "a/../b", "a//b" and "a/" are refused, the last two for an
    // empty segment, while "a..b/c.png" passes.
    for (const QString& segment : path.split(u'/'))
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            throw CloudError::server("unsafe storage path");
}

// Builds rpc()'s argument for functions with one parameter; respondToFriendRequest() adds its
// second to the result. This overload fixes the id's letter case, so callers pass the id itself
// and not its text.
Ordered one(const char* key, const Uuid& id)
{
    Ordered params = Ordered::object();
    params[key] = id.upperString();
    return params;
}

Ordered one(const char* key, const QString& text)
{
    Ordered params = Ordered::object();
    params[key] = text.toStdString();
    return params;
}

}   // namespace

SupabaseBackend::SupabaseBackend(const CloudConfig& config, Platform::SessionStore& store,
                                 Platform::HostedClient::Options options)
    : m_client(std::make_unique<Platform::HostedClient>(config.url, config.key, store, storageKey(config.url),
                                                         std::move(options)))
{
    // The connection lives as long as the client, which this backend owns: no event reaches a
    // backend that is gone.
    QObject::connect(m_client.get(), &Platform::HostedClient::authEvent, m_client.get(),
                     [this](Platform::AuthEvent event) {
                         // Only the two events that end a session reach the callback; the rest are
                         // dropped.
                         if (event != Platform::AuthEvent::signedOut && event != Platform::AuthEvent::userDeleted)
                             return;
                         // The callback is copied first, so it may call setOnSessionEnded() and
                         // replace the stored one without destroying the function that is running.
                         // An unset callback is skipped.
                         if (const std::function<void()> ended = m_onSessionEnded)
                             ended();
                     });
}

std::optional<CloudSession> SupabaseBackend::savedSession() const
{
    const std::optional<Platform::HostedSession>& session = m_client->session();
    if (!session)
        return std::nullopt;
    // A session whose user id is not a UUID counts as none, so userID() then throws notSignedIn as
    // well.
    const std::optional<Uuid> id = Uuid::parse(std::string_view(session->userID));
    if (!id)
        return std::nullopt;
    std::optional<QString> email;
    if (session->email)
        email = QString::fromStdString(*session->email);
    return CloudSession{*id, email};
}

// Runs the callback at once, before returning, when the session is already loaded; otherwise once,
// on the client's signal. The client is the context object, so if it is destroyed first the
// callback never runs.
void SupabaseBackend::whenSessionLoaded(std::function<void()> ready)
{
    if (m_client->isSessionLoaded()) {
        ready();
        return;
    }
    QObject::connect(m_client.get(), &Platform::HostedClient::sessionLoaded, m_client.get(), std::move(ready),
                     Qt::SingleShotConnection);
}

// Called before the try in profile() and pets(), so notSignedIn leaves as thrown and no request
// goes out.
Uuid SupabaseBackend::userID() const
{
    const std::optional<CloudSession> session = savedSession();
    if (!session)
        throw CloudError(CloudError::Case::notSignedIn);
    return session->userID;
}

QCoro::Task<> SupabaseBackend::sendCode(QString to)
{
    try {
        co_await m_client->signInWithOtp(std::move(to));
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<CloudSession> SupabaseBackend::verify(QString email, QString code)
{
    try {
        const std::optional<Platform::HostedSession> session =
            co_await m_client->verifyOtp(std::move(email), std::move(code));
        // Thrown inside the try, so this error and the decode error below pass through
        // classified() like a failure of the client.
        if (!session)
            throw CloudError(CloudError::Case::invalidCode);
        const std::optional<Uuid> id = Uuid::parse(std::string_view(session->userID));
        if (!id)
            throw JsonRecord::DecodeError("the session's user id is not a UUID");
        std::optional<QString> address;
        if (session->email)
            address = QString::fromStdString(*session->email);
        co_return CloudSession{*id, address};
    } catch (...) {
        throw classified();
    }
}

// A failure of the client is noted and not passed on. deleteAccount() relies on that: once the
// account is gone, a failed sign-out must not look like a failed deletion.
QCoro::Task<> SupabaseBackend::signOut()
{
    try {
        co_await m_client->signOut();
    } catch (...) {
        Platform::Failures::noteHandled("signing out");   // signed out here all the same
    }
}

QCoro::Task<Profile> SupabaseBackend::profile()
{
    const Uuid id = userID();
    try {
        // The Accept type asks PostgREST for one bare object instead of an array, and makes it
        // answer with an error unless exactly one row matches. Hence the body goes straight to
        // Profile::fromJson().
        RestRequest request{"GET", QStringLiteral("profiles"),
                            {{QStringLiteral("select"), profileColumns}, {QStringLiteral("id"), eq(id)}},
                            {{"Accept", "application/vnd.pgrst.object+json"}},
                            std::nullopt};
        const QByteArray body = co_await m_client->rest(std::move(request));
        co_return Profile::fromJson(parsed(body));
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<Profile> SupabaseBackend::claimUsername(QString username)
{
    const Ordered params = one("name", username);
    QByteArray body;
    try {
        // rpc() has classified the failure already, so only its meaning changes here: a duplicate
        // while claiming a name means that the name is taken. Other errors go on unchanged.
        body = co_await rpc("claim_username", params);
    } catch (const CloudError& e) {
        if (e == CloudError::Case::alreadyExists)
            throw CloudError(CloudError::Case::usernameTaken);
        throw;
    }
    co_return decodeOne<Profile>(body);
}

QCoro::Task<> SupabaseBackend::deleteAccount()
{
    try {
        // Comes first because the function call carries this session's access token in an explicit
        // header.
        const Platform::HostedSession session = co_await m_client->validSession();
        const Platform::HeaderList headers{{"Authorization", "Bearer " + QByteArray::fromStdString(session.accessToken)}};
        co_await m_client->invoke(QStringLiteral("delete-account"), "POST", headers);
    } catch (...) {
        throw classified();
    }
    // Reached only after the function call succeeded; when that fails, the session is not ended
    // here.
    co_await signOut();
}

QCoro::Task<std::vector<ServerPet>> SupabaseBackend::pets()
{
    const Uuid id = userID();
    QByteArray body;
    try {
        // Filtered by owner, oldest first; rows without a creation time come last.
        RestRequest request{"GET", QStringLiteral("pets"),
                            {{QStringLiteral("select"), petColumns},
                             {QStringLiteral("owner_id"), eq(id)},
                             {QStringLiteral("order"), QStringLiteral("created_at.asc.nullslast")}},
                            {},
                            std::nullopt};
        body = co_await m_client->rest(std::move(request));
    } catch (...) {
        throw classified();
    }
    co_return decodedList<ServerPet>(body);
}

QCoro::Task<> SupabaseBackend::insertPet(PetRow row)
{
    try {
        RestRequest insert{"POST", QStringLiteral("pets"), {}, {{"Prefer", "return=minimal"}}, bytes(row.toJson())};
        co_await m_client->rest(std::move(insert));
        co_return;
    } catch (...) {
        // Anything but a duplicate ends here. For a duplicate, control falls out of the handler,
        // because C++ allows no co_await inside a catch block and the update has to be awaited.
        const CloudError error = classified();
        if (error != CloudError::Case::alreadyExists)
            throw error;
    }
    // The row exists already, perhaps from an insert whose reply was lost: update it, and learn
    // from the returned ids whether the row was ours to update.
    QByteArray body;
    try {
        // These options make the reply an array of the ids updated. An update that matches no row
        // is no error to PostgREST, only an empty array, hence the check for notYourPet below.
        RestRequest update{"PATCH", QStringLiteral("pets"),
                           {{QStringLiteral("id"), eq(row.id)}, {QStringLiteral("select"), QStringLiteral("id")}},
                           {{"Prefer", "return=representation"}},
                           bytes(row.changes().toJson())};
        body = co_await m_client->rest(std::move(update));
    } catch (...) {
        throw classified();
    }
    struct UpdatedRow {
        Uuid id;
        static UpdatedRow fromJson(const Json& json) { return {CloudJson::uuid(CloudJson::object(json), "id")}; }
    };
    if (decodedList<UpdatedRow>(body).empty())
        throw CloudError(CloudError::Case::notYourPet);
}

QCoro::Task<> SupabaseBackend::updatePet(Uuid id, PetChanges changes)
{
    try {
        // With return=minimal the reply has no rows to look at, so an id that matches nothing
        // passes without an error, unlike in insertPet().
        RestRequest request{"PATCH", QStringLiteral("pets"), {{QStringLiteral("id"), eq(id)}},
                            {{"Prefer", "return=minimal"}}, bytes(changes.toJson())};
        co_await m_client->rest(std::move(request));
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<> SupabaseBackend::deletePet(Uuid id)
{
    try {
        // The id filter is what limits the deletion to one pet. A pet already gone matches nothing
        // and counts as deleted.
        RestRequest request{"DELETE", QStringLiteral("pets"), {{QStringLiteral("id"), eq(id)}},
                            {{"Prefer", "return=minimal"}}, std::nullopt};
        co_await m_client->rest(std::move(request));
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<> SupabaseBackend::uploadPicture(QByteArray data, QString to)
{
    // Checked outside the try, so a refused path leaves as the error checkPath() made. The other
    // two picture operations do the same.
    checkPath(to);
    try {
        co_await m_client->upload(QString::fromLatin1(bucket), std::move(to), std::move(data),
                                  QStringLiteral("image/png"), QStringLiteral("3600"), true);
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<> SupabaseBackend::removePicture(QString at)
{
    checkPath(at);
    try {
        const QStringList paths{at};
        co_await m_client->remove(QString::fromLatin1(bucket), paths);
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<QByteArray> SupabaseBackend::downloadPicture(QString at)
{
    checkPath(at);
    try {
        co_return co_await m_client->download(QString::fromLatin1(bucket), std::move(at));
    } catch (...) {
        throw classified();
    }
}

// The parameters are taken by reference, so callers keep them in a local across their co_await.
// The wait stays inside the try; handing on the client's task unawaited would let its failure
// escape classified().
QCoro::Task<QByteArray> SupabaseBackend::rpc(const char* function, const nlohmann::ordered_json& parameters)
{
    try {
        RestRequest request{"POST", QStringLiteral("rpc/") + QString::fromLatin1(function), {}, {}, bytes(parameters)};
        co_return co_await m_client->rest(std::move(request));
    } catch (...) {
        throw classified();
    }
}

QCoro::Task<std::vector<PettingResult>> SupabaseBackend::reportPetting(std::vector<Uuid> petIDs, std::int64_t seconds)
{
    Ordered params = Ordered::object();
    params["seconds"] = seconds;
    // Made an array up front, so that an empty list is sent as [] and not as null.
    params["pet_ids"] = Ordered::array();
    for (const Uuid& id : petIDs)
        params["pet_ids"].push_back(id.upperString());
    const QByteArray body = co_await rpc("report_petting", params);
    co_return decodedList<PettingResult>(body);
}

QCoro::Task<std::vector<FriendEntry>> SupabaseBackend::friends()
{
    // An explicit object, because a default-constructed Ordered is null and would be sent as null
    // instead of {}.
    const Ordered params = Ordered::object();
    const QByteArray body = co_await rpc("friends", params);
    co_return decodedList<FriendEntry>(body);
}

QCoro::Task<FriendRequestOutcome> SupabaseBackend::sendFriendRequest(QString to)
{
    const Ordered params = one("username", to);
    const QByteArray body = co_await rpc("send_friend_request", params);
    // Parsed with exceptions off: malformed text gives a discarded value, which is no string, and
    // so ends in the same error as a text that names no outcome. A valid reply is a bare JSON
    // string.
    const Json reply = Json::parse(body.begin(), body.end(), nullptr, false);
    if (reply.is_string())
        if (const auto outcome = RawText::fromRaw<FriendRequestOutcome>(reply.get<std::string>()))
            co_return *outcome;
    throw CloudError::server("unexpected reply to send_friend_request");
}

QCoro::Task<> SupabaseBackend::respondToFriendRequest(Uuid from, bool accept)
{
    Ordered params = one("requester", from);
    params["accept"] = accept;
    co_await rpc("respond_friend_request", params);
}

QCoro::Task<> SupabaseBackend::removeFriend(Uuid userID)
{
    const Ordered params = one("other", userID);
    co_await rpc("remove_friend", params);
}

QCoro::Task<> SupabaseBackend::block(Uuid userID)
{
    const Ordered params = one("other", userID);
    co_await rpc("block_user", params);
}

QCoro::Task<> SupabaseBackend::unblock(Uuid userID)
{
    const Ordered params = one("other", userID);
    co_await rpc("unblock_user", params);
}

QCoro::Task<std::vector<ServerPet>> SupabaseBackend::friendPets(Uuid friendID)
{
    const Ordered params = one("friend", friendID);
    const QByteArray body = co_await rpc("friend_pets", params);
    // The same record as in pets(), so the function's reply must carry every key that ServerPet
    // requires.
    co_return decodedList<ServerPet>(body);
}

QCoro::Task<std::vector<BoardRow>> SupabaseBackend::leaderboard(Board board, BoardScope scope, std::int64_t maxRows)
{
    Ordered params = Ordered::object();
    params["scope"] = CloudJson::raw(scope);
    params["kind"] = CloudJson::raw(board);
    params["max_rows"] = maxRows;
    const QByteArray body = co_await rpc("leaderboard", params);
    co_return decodedList<BoardRow>(body);
}

QCoro::Task<> SupabaseBackend::reportUsername(QString username)
{
    const Ordered params = one("username", username);
    co_await rpc("report_username", params);
}

QCoro::Task<> SupabaseBackend::setActivePet(std::optional<Uuid> petID)
{
    Ordered params = Ordered::object();
    // Without a pet the key is left out and the function gets {}, not a null value.
    if (petID)
        params["pet"] = petID->upperString();
    co_await rpc("set_active_pet", params);
}
