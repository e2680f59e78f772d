/*
 * Runs the Supabase client against a service on the local host that answers badly: bodies too
 * large, too slow or wrongly packed, token lifetimes at the ends of the integer range, and tokens
 * holding line breaks. The fixture tests script replies on the loopback service, make backend
 * calls, then judge the returned error or the requests the service recorded. Bodies without an end
 * come from a small TCP server defined here, which shares the test's thread and so answers only
 * while a call runs the event loop. Scripts and stored sessions have to be in place before the
 * call or backend that uses them.
 */
#include "Kit/Cloud/SupabaseBackend.h"

#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/Kit/Cloud/SupabaseFixture.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

using Reply = LoopbackService::Reply;
using Request = LoopbackService::Request;
using Ordered = nlohmann::ordered_json;
using Case = CloudError::Case;

const Uuid friendID = *Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QString storageItem = QStringLiteral("sb-127-auth-token");

// Answers every request with a 200 whose chunked body does not end: `chunk` every `intervalMs`
// (0: once a turn of the event loop) until `total` bytes, then the connection stays open.
class EndlessServer : public QObject {
public:
    // The chunk is framed once, with its CRLF in front: the first time it closes the header block,
    // later it ends the data of the chunk before. A single space becomes CRLF, "1", CRLF and the
    // space, 6 bytes on the wire.
    EndlessServer(QByteArray chunk, int intervalMs, qint64 total)
        : m_chunk("\r\n" + QByteArray::number(chunk.size(), 16) + "\r\n" + chunk)
        , m_intervalMs(intervalMs)
        , m_total(total)
    {
        // No port is given, so the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    [[nodiscard]] qint64 sent() const { return m_sent; }
    [[nodiscard]] qint64 total() const { return m_total; }

private:
    void answer(QTcpSocket* socket)
    {
        socket->readAll();
        // A request may arrive in several pieces, each with its own readyRead. The mark on the
        // socket keeps later pieces from starting a second reply and a second timer.
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        // The header block is left without its closing empty line, because m_chunk starts with the
        // CRLF that makes it.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n");
        // A chunk is written only while fewer than four chunks' worth of bytes wait in the socket.
        // That keeps m_sent close to what the client really took, which the size test relies on. A
        // failed write returns -1 and counts as 0.
        const auto more = [this, socket] {
            if (socket->state() == QAbstractSocket::ConnectedState && m_sent < m_total
                && socket->bytesToWrite() < 4 * m_chunk.size())
                m_sent += std::max<qint64>(socket->write(m_chunk), 0);
        };
        // As a child of the socket, the timer goes away with it, so no tick can reach a deleted
        // socket.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, more);
        timer->start(m_intervalMs);
        // The first chunk goes out at once instead of after the first interval.
        more();
    }

    QTcpServer m_server;
    const QByteArray m_chunk;
    const int m_intervalMs;
    const qint64 m_total;
    // Counts the framing bytes too, and adds up over all connections.
    qint64 m_sent = 0;
};

// Lets the event loop run, timers included.
void spin(int milliseconds)
{
    // processEvents returns early when nothing is pending, so the loop repeats until the time is
    // up; a single call could end long before.
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The size counts the whole body, brackets included, so it must be at least 2: a size of 10 gives
// a bracket, eight spaces and a bracket.
Reply bodyOf(qint64 size)
{
    // A JSON empty list padded with white space to the size.
    return Reply{200, {{"Content-Type", "application/json"}}, "[" + QByteArray(size - 2, ' ') + "]", false};
}

using Call = std::function<std::optional<CloudError>(SupabaseBackend&)>;
// The three calls return different result types; reduced to an optional error, with nullopt for
// success, they fit one parameter type.
const Call friendsCall = [](SupabaseBackend& b) { return failure(b.friends()); };
const Call pictureCall = [](SupabaseBackend& b) { return failure(b.downloadPicture("a/b.png")); };
const Call removeCall = [](SupabaseBackend& b) { return failure(b.removeFriend(friendID)); };

bool isServer(const std::optional<CloudError>& error)
{
    // No error at all gives false, so a call that succeeds by mistake fails the expectation.
    return error && error->kind() == Case::server;
}

struct SizeCase {
    const char* name;
    // Method and path must match the request that the call sends, or the scripted reply is not the
    // one it gets.
    QByteArray method;
    QByteArray path;
    qint64 size;
    Call call;
    bool delivered;
};

class HostileReplySizes : public SupabaseBackendTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(HostileReplySizes, AreReadUpToTheirLimitAndRefusedPastIt)
{
    const SizeCase& c = GetParam();
    // The scripted reply is a 200 with well-formed JSON, so between two cases of the same call the
    // size is what differs.
    service.script(c.method, c.path, bodyOf(c.size));
    const std::optional<CloudError> error = c.call(*backend);
    if (c.delivered)
        EXPECT_EQ(error, std::nullopt);
    else
        EXPECT_TRUE(isServer(error));
}

constexpr qint64 MiB = 1024 * 1024;
// Both limits are read from the client, so the cases at and just past them move along when they
// change. The fixed sizes do not: 5 MiB has to stay above the JSON limit and 2 MiB + 1 within the
// picture limit.
constexpr qint64 jsonLimit = Platform::HostedClient::replyLimit;
constexpr qint64 pictureLimit = Platform::HostedClient::downloadLimit;

INSTANTIATE_TEST_SUITE_P(Cases, HostileReplySizes, testing::Values(
    SizeCase{"JsonAtItsLimit", "POST", "/rest/v1/rpc/friends", jsonLimit, friendsCall, true},
    SizeCase{"JsonPastItsLimit", "POST", "/rest/v1/rpc/friends", jsonLimit + 1, friendsCall, false},
    SizeCase{"FailingStatusPastItsLimit", "POST", "/rest/v1/rpc/remove_friend", 5 * MiB, removeCall, false},
    SizeCase{"PictureAboveTheCheckWithinHeadroom", "GET", "/storage/v1/object/pets/a/b.png", 2 * MiB + 1, pictureCall, true},
    SizeCase{"PicturePastItsLimit", "GET", "/storage/v1/object/pets/a/b.png", pictureLimit + 1, pictureCall, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileService, AnEndlessBodyEndsAsAServerFailureOnceItPassesTheLimit)
{
    // What the connection takes beyond the limit is the socket buffers and Qt's read-ahead; a
    // request with a body may have Qt read further ahead before it stops, so only a download's
    // total is bounded here.
    for (const auto& [call, bounded] : {std::pair(pictureCall, true), std::pair(friendsCall, false)}) {
        // With 256 MiB on offer, a client that kept reading would push sent() far beyond the 32
        // MiB allowed below. The server and the store are declared before the backend and so
        // outlive it.
        EndlessServer endless(QByteArray(64 * 1024, ' '), 0, 256 * MiB);
        Platform::MemorySessionStore store;
        SupabaseBackend backend(CloudConfig{endless.url(), QStringLiteral("key")}, store);
        EXPECT_TRUE(isServer(call(backend)));
        if (bounded) {
            EXPECT_LT(endless.sent(), 32 * MiB);
        }
    }
}

TEST(HostileService, AReplyThatTricklesInEndsAtTheDeadline)
{
    // The total is out of reach, so this body never finishes and the client has to end the call by
    // itself.
    EndlessServer trickle(" ", 50, std::numeric_limits<qint64>::max());
    Platform::MemorySessionStore store;
    Platform::HostedClient::Options options;
    options.transferTimeout = std::chrono::milliseconds(300);   // never reached: a byte comes every 50 ms
    // By 800 ms about 16 single-byte chunks have come in, so the connection never looks idle and
    // only a bound on the whole call can end it.
    options.deadline = std::chrono::milliseconds(800);
    SupabaseBackend backend(CloudConfig{trickle.url(), QStringLiteral("key")}, store, options);
    const Started<std::vector<FriendEntry>> call(backend.friends());
    // The wait leaves room above the 800 ms deadline, and stopping here keeps error() from being
    // read on an unfinished call.
    ASSERT_TRUE(call.waitDone(3000));
    // Running out of time counts as being offline, whereas a body past its limit counts as a
    // server failure.
    EXPECT_EQ(call.error(), CloudError(Case::offline));
    // Shows that the reply had begun, so the error does not come from a connection that was never
    // made.
    EXPECT_GT(trickle.sent(), 0);
}

TEST_F(SupabaseBackendTest, AReplyTheNetworkLayerMarkedAsFailedIsNoSuccess)
{
    // A success's body that does not unpack, and one that would unpack far past any limit.
    service.script("POST", "/rest/v1/rpc/remove_friend",
                   Reply{200, {{"Content-Encoding", "gzip"}}, QByteArray("\x1f\x8b\x08\x00", 4) + " not deflated", false});
    EXPECT_TRUE(isServer(removeCall(*backend)));
    // qCompress puts a four-byte length before the zlib stream. HTTP's deflate has no such prefix,
    // so mid(4) cuts it off. 64 MiB of spaces pack into a small body, so the limit has to hold for
    // the unpacked size.
    service.script("POST", "/rest/v1/rpc/remove_friend",
                   Reply{200, {{"Content-Encoding", "deflate"}}, qCompress(QByteArray(64 * MiB, ' ')).mid(4), false});
    EXPECT_TRUE(isServer(removeCall(*backend)));
    // The same call with a plain 200 succeeds, so the two errors above came from the encoding and
    // did not leave the backend unusable.
    service.script("POST", "/rest/v1/rpc/remove_friend", Reply::json(200, Ordered::array()));
    EXPECT_EQ(removeCall(*backend), std::nullopt);
}

struct StormCase {
    const char* name;
    std::int64_t lifetime;     // seconds the service gives each access token
    std::int64_t clockAhead;   // seconds the local clock runs ahead of the service's
};

class RefreshStorms : public SupabaseBackendTest, public testing::WithParamInterface<StormCase> {};

TEST_P(RefreshStorms, NeverHappen)
{
    const StormCase& c = GetParam();
    service.setSessionLifetime(c.lifetime);
    // Set before signing in, so the session is received and used under the same shifted clock.
    clockAhead = c.clockAhead;
    signIn(*backend);
    // Drops the sign-in's own requests, so the counts below cover just the five calls.
    service.clearRequests();
    for (int i = 0; i < 5; ++i) {
        // The outcome does not matter here, only which requests went out. The pause after each
        // call gives timers a chance to start a refresh of their own.
        static_cast<void>(failure(backend->friends()));
        spin(200);
    }
    // A token that looked due again straight after its refresh would give one token request per
    // call, five in all.
    EXPECT_LE(service.requests("/auth/v1/token").size(), 1u);
    // Exactly five also rules out calls being repeated after a refresh.
    EXPECT_EQ(service.requests("/rest/").size(), 5u);
}

// Each token can look due as soon as it is issued. It lives 30 seconds, or has no lifetime, or
// lives 3600 seconds while the local clock is 3600 ahead, so that an expiry in the service's time
// has already come.
INSTANTIATE_TEST_SUITE_P(Cases, RefreshStorms, testing::Values(
    StormCase{"TokenIssuedInsideTheMargin", 30, 0},
    StormCase{"LocalClockAnHourAhead", 3600, 3600},
    StormCase{"TokenWithoutLifetime", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The expiry is taken as JSON rather than as an integer type, so signed and unsigned extremes both
// reach the parser unchanged. The access token "a1" gets the refresh token "r-a1".
Ordered sessionJson(const std::string& access, const char* expiryKey, Ordered expiry)
{
    Ordered session{{"access_token", access}, {"refresh_token", "r-" + access}, {"token_type", "bearer"},
                    {"user", {{"id", "8a0f6fb0-5f4d-4c7e-9d5e-0c6a7f4f1f10"}}}};
    session[expiryKey] = std::move(expiry);
    return session;
}

struct ExpiryCase {
    const char* name;
    Ordered session;
    bool stored;         // kept in the store before the start; else the sign-in reply
    bool refreshFirst;   // the token is due at once
};

class ExtremeExpiries : public SupabaseBackendTest, public testing::WithParamInterface<ExpiryCase> {};

TEST_P(ExtremeExpiries, SaturateAndRefreshOnlyWhenDue)
{
    const ExpiryCase& c = GetParam();
    // Scripted for every case, so an unwanted refresh succeeds and shows up in the request count
    // and in the token sent.
    service.script("POST", "/auth/v1/token", Reply::json(200, sessionJson("fresh", "expires_in", 3600)));
    if (c.stored) {
        // The session has to be in the store before the new backend is made from it.
        store.write(storageItem, c.session.dump());
        backend = makeBackend(store);
    } else {
        service.script("POST", "/auth/v1/verify", Reply::json(200, c.session));
        value(backend->verify(QStringLiteral("mia@example.com"), QStringLiteral("123456")));
    }
    service.script("POST", "/rest/v1/rpc/friends", Reply::json(200, Ordered::array()));
    EXPECT_EQ(value(backend->friends()), std::vector<FriendEntry>{});
    EXPECT_EQ(service.requests("/auth/v1/token").size(), c.refreshFirst ? 1u : 0u);
    // The token on the last data request tells which session was used: "a1" as given, "fresh"
    // after a refresh.
    EXPECT_EQ(service.requests("/rest/").back().header("authorization"),
              c.refreshFirst ? QByteArray("Bearer fresh") : QByteArray("Bearer a1"));
}

constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();

// Adding the largest lifetime to the current time would overflow, and the unsigned maximum turns
// into -1 when forced into 64 signed bits. Either slip would make a lasting token look expired, so
// these cases expect no refresh.
INSTANTIATE_TEST_SUITE_P(Cases, ExtremeExpiries, testing::Values(
    ExpiryCase{"LargestLifetime", sessionJson("a1", "expires_in", maxValue), false, false},
    ExpiryCase{"UnsignedLifetime", sessionJson("a1", "expires_in", std::numeric_limits<std::uint64_t>::max()), false, false},
    ExpiryCase{"SmallestLifetime", sessionJson("a1", "expires_in", minValue), false, true},
    ExpiryCase{"StoredLatestExpiry", sessionJson("a1", "expires_at", maxValue), true, false},
    ExpiryCase{"StoredEarliestExpiry", sessionJson("a1", "expires_at", minValue), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

bool headersAreIntact(const std::vector<Request>& requests)
{
    // A value that broke out of its header shows up as x-injected; one that stayed inside still
    // carries the line break.
    for (const Request& r : requests)
        if (r.hasHeader("x-injected") || r.header("authorization").contains('\n'))
            return false;
    return true;
}

TEST_F(SupabaseBackendTest, TokensWithControlCharactersNeverReachAHeader)
{
    // From the store: no session, and requests go out with the publishable key.
    store.write(storageItem, sessionJson("a1\r\nX-Injected: 1", "expires_at", maxValue).dump());
    backend = makeBackend(store);
    EXPECT_EQ(backend->savedSession(), std::nullopt);
    service.script("POST", "/rest/v1/rpc/friends", Reply::json(200, Ordered::array()));
    value(backend->friends());
    EXPECT_EQ(service.requests().back().header("authorization"), "Bearer " + service.key().toUtf8());

    // From the sign-in reply: no session either.
    service.script("POST", "/auth/v1/verify", Reply::json(200, sessionJson("a1\nX-Injected: 1", "expires_in", 3600)));
    EXPECT_EQ(failure(backend->verify(QStringLiteral("mia@example.com"), QStringLiteral("123456"))),
              CloudError(Case::invalidCode));
    EXPECT_EQ(backend->savedSession(), std::nullopt);

    // From a refresh reply: the refresh fails and the token in use stays.
    store.write(storageItem, sessionJson("a1", "expires_at", 0).dump());
    backend = makeBackend(store);
    service.script("POST", "/auth/v1/token", Reply::json(200, sessionJson("a2\r\nX-Injected: 1", "expires_in", 3600)));
    EXPECT_TRUE(isServer(failure(backend->friends())));
    ASSERT_TRUE(backend->savedSession());
    // The stored session still holds the old token, so the rejected reply was not written over it.
    EXPECT_EQ(Platform::HostedSession::fromJson(store.held(storageItem).value_or(""))->accessToken, "a1");
    // The requests were not cleared in this test, so the check covers all three ways in.
    EXPECT_TRUE(headersAreIntact(service.requests()));
}

}   // namespace
