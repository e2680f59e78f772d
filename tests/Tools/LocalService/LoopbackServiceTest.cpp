/*
 * Drives a local HTTP service for sign-in, pets, friends and scores over real sockets, so that
 * keys, limits and stored data are checked as a client meets them. `raw` builds a request,
 * `exchange` sends it and gathers the reply until the connection closes, and `statusOf` and
 * `bodyOf` take the reply apart. In the fixture tests the client and the service live in one
 * process, so waiting has to run the event loop instead of blocking. The request parser is also
 * tested alone on plain bytes, and the last test starts the service as a program of its own.
 */
#include "Tools/LocalService/LoopbackService.h"

#include "tests/WaitUntil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using Json = nlohmann::json;
using Parsed = LoopbackService::Parsed;

// Sends raw bytes on a connection of its own and waits until the service closes it.
QByteArray exchange(quint16 port, const QByteArray& raw, int timeoutMs = 5000)
{
    QTcpSocket socket;
    QByteArray reply;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Written before the connection stands: the socket keeps the bytes and sends them once it is
    // connected.
    socket.write(raw);
    // A timeout is not reported here. The reply then holds what came so far, and an empty one
    // shows up as status 0 in `statusOf`.
    waitUntil([&] { return closed; }, timeoutMs);
    return reply;
}

// The nine characters of "HTTP/1.1 " come before the code, so "HTTP/1.1 403 ..." gives 403.
// Anything else gives 0, which no test expects.
int statusOf(const QByteArray& reply)
{
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

Json bodyOf(const QByteArray& reply)
{
    const qsizetype at = reply.indexOf("\r\n\r\n");
    // The 4 steps over the blank line that ends the header. Exceptions are off, so a body that is
    // no JSON gives a discarded value instead of a throw; a reply without a header end gives null.
    return at < 0 ? Json() : Json::parse(reply.mid(at + 4).toStdString(), nullptr, false);
}

// The key is a parameter so that a test can send a wrong one, and an empty token leaves the
// Authorization line out, as for a client that has not signed in. The length counts bytes and is
// sent for an empty body too.
QByteArray raw(const QByteArray& method, const QByteArray& target, const QByteArray& body, const QString& key,
               const QString& token = {})
{
    QByteArray out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key.toUtf8() + "\r\n";
    if (!token.isEmpty())
        out += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    return out + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// GoogleTest builds the fixture anew for each test, so users, codes and the log of one test do not
// reach the next.
class LoopbackServiceTest : public testing::Test {
protected:
    LoopbackServiceTest()
    {
        service.setStateful(true);
        service.setDefaultPets(true);
        // A known code lets `signIn` verify without asking the service for it.
        service.setFixedCode(QStringLiteral("123456"));
    }
    QByteArray send(const QByteArray& method, const QByteArray& target, const QByteArray& body, const QString& token = {})
    {
        return exchange(port(), raw(method, target, body, service.key(), token));
    }
    quint16 port() const { return quint16(service.url().port()); }
    // Signs in with the fixed code and answers the access token.
    QString signIn(const std::string& email)
    {
        // Has to come before the verify request, which needs a code made for this address.
        send("POST", "/auth/v1/otp", QByteArray::fromStdString(Json{{"email", email}}.dump()));
        const QByteArray verified = send("POST", "/auth/v1/verify",
                                         QByteArray::fromStdString(Json{{"email", email}, {"token", "123456"}, {"type", "email"}}.dump()));
        // An answer without a token gives an empty string, so callers assert on that. An answer
        // that is no JSON object makes `value` throw, which fails the test.
        return QString::fromStdString(bodyOf(verified).value("access_token", ""));
    }
    int verify(const std::string& email, const std::string& code)
    {
        return statusOf(send("POST", "/auth/v1/verify",
                             QByteArray::fromStdString(Json{{"email", email}, {"token", code}, {"type", "email"}}.dump())));
    }

    LoopbackService service;
};

}   // namespace

// One input for the parser. `body` is compared only when the status is complete, so the other rows
// leave it empty.
struct ParseCase {
    const char* name;
    QByteArray received;
    Parsed::Status status;
    QByteArray body;
};

class LoopbackServiceParse : public testing::TestWithParam<ParseCase> {};

TEST_P(LoopbackServiceParse, ReadsOneBoundedRequest)
{
    const ParseCase& c = GetParam();
    // 1024 is the limit for the body, which the row with a length of 1025 passes by one.
    const Parsed parsed = LoopbackService::parse(c.received, 1024);
    EXPECT_EQ(parsed.status, c.status);
    if (c.status == Parsed::Status::complete) {
        EXPECT_EQ(parsed.request.body, c.body);
        // The rows that are complete are all POST requests, so a constant will do.
        EXPECT_EQ(parsed.request.method, "POST");
    }
}

// Incomplete means that more bytes may still finish the request, as when 2 of 5 body bytes are
// there. A length past the limit is refused from the header alone, before any of the body has
// come. The endless header has no blank line and holds maxHeader bytes of filler besides its
// request line, so waiting for its end must stop there.
INSTANTIATE_TEST_SUITE_P(Cases, LoopbackServiceParse, testing::Values(
    ParseCase{"Complete", "POST /a?b=c HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", Parsed::Status::complete, "{}"},
    ParseCase{"WithoutLength", "POST /a HTTP/1.1\r\n\r\n", Parsed::Status::complete, ""},
    ParseCase{"BodyStillComing", "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\n{}", Parsed::Status::incomplete, ""},
    ParseCase{"HeaderStillComing", "POST /a HTTP/1.1\r\nContent-Le", Parsed::Status::incomplete, ""},
    ParseCase{"NegativeLength", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Parsed::Status::malformed, ""},
    ParseCase{"LengthNoNumber", "POST /a HTTP/1.1\r\nContent-Length: ten\r\n\r\n", Parsed::Status::malformed, ""},
    ParseCase{"LengthPastTheLimit", "POST /a HTTP/1.1\r\nContent-Length: 1025\r\n\r\n", Parsed::Status::tooLarge, ""},
    ParseCase{"EndlessHeader", "POST /a HTTP/1.1\r\nX: " + QByteArray(LoopbackService::maxHeader, 'x'), Parsed::Status::tooLarge, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackServiceTest, ABodyItCannotUseIsRefusedAndTheServiceGoesOn)
{
    // Signed in first, so that the 400s below are about the body and not about a missing token.
    const QString token = signIn("a@example.com");
    ASSERT_FALSE(token.isEmpty());
    struct Unusable {
        QByteArray method, target, body;
    };
    // Well-formed JSON, but 100,000 levels deep: code that goes one call deeper for each level
    // could run out of stack on it.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    // The bodies are all well-formed JSON, so it is not the syntax that gets them refused.
    // 18446744073709551615 is the largest unsigned 64-bit number: a test for an integer alone
    // would let it through, though it does not fit a signed one. 1.5 is likewise a number but no
    // integer, and [1,2] is an array where an object is needed.
    for (const Unusable& u : {Unusable{"POST", "/rest/v1/rpc/report_petting", R"({"pet_ids":[],"seconds":"ten"})"},
                              Unusable{"POST", "/rest/v1/rpc/report_petting", R"({"pet_ids":[],"seconds":1.5})"},
                              Unusable{"POST", "/rest/v1/rpc/report_petting", R"({"pet_ids":[],"seconds":18446744073709551615})"},
                              Unusable{"POST", "/rest/v1/rpc/report_petting", R"({"pet_ids":"x","seconds":1})"},
                              Unusable{"POST", "/rest/v1/rpc/leaderboard", R"({"kind":5,"scope":"global","max_rows":5})"},
                              Unusable{"POST", "/rest/v1/rpc/leaderboard", R"({"kind":"weekly_xp","max_rows":"5"})"},
                              Unusable{"POST", "/rest/v1/rpc/respond_friend_request", R"({"requester":"x","accept":"yes"})"},
                              Unusable{"DELETE", "/storage/v1/object/pets", "[1,2]"},
                              Unusable{"DELETE", "/storage/v1/object/pets", R"({"prefixes":5})"},
                              Unusable{"POST", "/rest/v1/pets", R"({"id":"0B5D0B5D-0000-4000-8000-000000000001","name":5})"},
                              Unusable{"PATCH", "/rest/v1/pets?id=eq.x", R"({"is_cutout":"yes"})"},
                              Unusable{"POST", "/auth/v1/verify", "[1,2]"},
                              Unusable{"POST", "/rest/v1/rpc/friends", deep}}) {
        const QByteArray reply = send(u.method, u.target, u.body, token);
        EXPECT_EQ(statusOf(reply), 400) << u.target.toStdString() << " " << u.body.left(60).toStdString();
    }
    // The same service has to answer an ordinary request after all of these.
    EXPECT_EQ(statusOf(send("POST", "/rest/v1/rpc/friends", "{}", token)), 200);
}

TEST_F(LoopbackServiceTest, PettingSumsSaturate)
{
    const QString token = signIn("a@example.com");
    // The new user has one pet without adding any, as the fixture switched default pets on.
    const Json pets = bodyOf(send("GET", "/rest/v1/pets?select=*", {}, token));
    ASSERT_EQ(pets.size(), 1u);
    const std::string pet = pets[0]["id"];
    // The largest signed 64-bit number. Sent twice, a plain sum would not fit and would typically
    // wrap to -2, so the total has to stop at the maximum.
    const QByteArray report = QByteArray::fromStdString(
        Json{{"pet_ids", {pet}}, {"seconds", std::numeric_limits<std::int64_t>::max()}}.dump());
    send("POST", "/rest/v1/rpc/report_petting", report, token);
    const Json results = bodyOf(send("POST", "/rest/v1/rpc/report_petting", report, token));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["xp"], std::numeric_limits<std::int64_t>::max());
    // The leaderboard gives a total of its own, which must stop at the same maximum.
    const Json board = bodyOf(send("POST", "/rest/v1/rpc/leaderboard", R"({"kind":"weekly_xp","scope":"global","max_rows":5})", token));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["xp"], std::numeric_limits<std::int64_t>::max());
}

TEST_F(LoopbackServiceTest, ACodeIsVoidAfterFiveWrongTriesAndWhenItExpires)
{
    const std::string email = "a@example.com";
    const QByteArray otp = QByteArray::fromStdString(Json{{"email", email}}.dump());
    send("POST", "/auth/v1/otp", otp);
    // One try fewer than the limit, so the right code must still work afterwards.
    for (int i = 0; i < LoopbackService::codeTries - 1; ++i)
        EXPECT_EQ(verify(email, "000000"), 403);
    EXPECT_EQ(verify(email, "123456"), 200);   // four wrong tries leave the code

    send("POST", "/auth/v1/otp", otp);
    // Now the limit is reached. The right code gets the same 403 as a wrong one, and the lookup
    // below shows that the code is gone and not merely refused.
    for (int i = 0; i < LoopbackService::codeTries; ++i)
        EXPECT_EQ(verify(email, "000000"), 403);
    EXPECT_EQ(verify(email, "123456"), 403);
    EXPECT_FALSE(service.code(QString::fromStdString(email)));

    // The clock is replaced before the code is asked for, so that its start and its end are
    // measured on the same clock. Moving it by exactly the lifetime shows that a code is already
    // void at that moment, not only after it.
    std::int64_t now = 1'000'000;
    service.now = [&now] { return now; };
    send("POST", "/auth/v1/otp", otp);
    now += LoopbackService::codeLifetime;
    EXPECT_EQ(verify(email, "123456"), 403);
}

TEST_F(LoopbackServiceTest, RequestsWithoutTheKeyAreRefused)
{
    const QByteArray otp = R"({"email":"a@example.com"})";
    EXPECT_EQ(statusOf(exchange(port(), raw("POST", "/auth/v1/otp", otp, QStringLiteral("local-stand-in")))), 401);
    QByteArray keyless = raw("POST", "/auth/v1/otp", otp, service.key());
    // Renames the header and leaves the rest of the request whole, so the missing key is the only
    // thing wrong with it.
    keyless.replace("apikey: ", "x-other: ");
    EXPECT_EQ(statusOf(exchange(port(), keyless)), 401);
    // Neither refused request got as far as making a code.
    EXPECT_FALSE(service.code(QStringLiteral("a@example.com")));
}

TEST_F(LoopbackServiceTest, KeepsABoundedLogAndCapsIdleConnections)
{
    LoopbackService::Limits limits;
    limits.log = 3;
    limits.connections = 2;
    limits.idleMs = 300;
    service.setLimits(limits);
    // Six requests against a log of three: the older ones have to make room, and the newest, n=5,
    // stands at the back.
    for (int i = 0; i < 6; ++i)
        send("GET", "/rest/v1/pets?n=" + QByteArray::number(i), {});
    ASSERT_EQ(service.requests().size(), 3u);
    EXPECT_EQ(service.requests().back().query, "n=5");

    // Two half-sent requests fill the service; a third connection is closed at once, and the two
    // are closed once they idle.
    std::vector<std::unique_ptr<QTcpSocket>> open;
    std::vector<bool> closed(3, false);
    for (std::size_t i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        // `i` is captured by value, as it changes while the handlers live on; `closed` has its
        // full size from the start.
        QObject::connect(open[i].get(), &QTcpSocket::disconnected, [&closed, i] { closed[i] = true; });
        open[i]->connectToHost(QHostAddress::LocalHost, port());
        // The first two must hold their places before the third comes. The third is not waited
        // for, since the service may close it before it is ever seen connected.
        if (i < 2) {
            ASSERT_TRUE(waitUntil([&] { return open[i]->state() == QAbstractSocket::ConnectedState; }, 2000));
        }
        // Breaks off inside a header name, so the request stays incomplete and the connection
        // waits for more.
        open[i]->write("POST /rest/v1/pets HTTP/1.1\r\nContent-Le");
        QTest::qWait(20);
    }
    // The 200 ms are shorter than the idle limit of 300 ms, so a close within them comes from the
    // cap on connections. The next check shows that the first two were left alone.
    EXPECT_TRUE(waitUntil([&] { return closed[2]; }, 200));
    EXPECT_FALSE(closed[0] || closed[1]);
    EXPECT_TRUE(waitUntil([&] { return closed[0] && closed[1]; }, 2000));
    // The closed connections must have given their places back.
    EXPECT_EQ(statusOf(send("GET", "/rest/v1/pets", {})), 200);

    // A reply held on purpose keeps its connection: the request was complete.
    service.script("GET", "/held", LoopbackService::Reply::held());
    QTcpSocket held;
    held.connectToHost(QHostAddress::LocalHost, port());
    held.write(raw("GET", "/held", {}, service.key()));
    // Three times the idle limit, 900 ms, in which an incomplete request would have been closed.
    QTest::qWait(3 * limits.idleMs);
    EXPECT_EQ(service.requests().back().path, "/held");
    EXPECT_EQ(held.state(), QAbstractSocket::ConnectedState);
}

TEST_F(LoopbackServiceTest, ReportsItsDataOnlyWhenItChangedAndOnceForABurst)
{
    std::vector<Json> reports;
    service.onChanged = [&](const QByteArray& data) { reports.push_back(Json::parse(data.toStdString())); };
    service.setChangeDelay(50);
    send("POST", "/auth/v1/otp", R"({"email":"no address"})");
    // Three times the change delay, so a report that was due would have arrived.
    QTest::qWait(150);
    EXPECT_TRUE(reports.empty());   // nothing changed since the service started
    const QString token = signIn("a@example.com");
    // Signing in takes two requests, but their changes must come as one report.
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }, 2000));
    EXPECT_EQ(reports[0]["users"].size(), 1u);

    // Asking for a code again, and refused requests, change no data.
    send("POST", "/auth/v1/otp", R"({"email":"a@example.com"})");
    send("POST", "/rest/v1/rpc/report_petting", R"({"seconds":"ten"})", token);
    QTest::qWait(150);
    EXPECT_EQ(reports.size(), 1u);

    // Three changes in quick succession, each of them inside the delay of the one before if the
    // service answers promptly.
    for (const char* name : {"ann", "bob", "cyd"})
        send("POST", "/rest/v1/rpc/claim_username", QByteArray::fromStdString(Json{{"name", name}}.dump()), token);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }, 2000));
    // Twice the delay again, to catch a further report for the same burst.
    QTest::qWait(100);
    EXPECT_EQ(reports.size(), 2u);
    // There is one user, so the first profile is the right one. It has the last name claimed, so
    // the report was made after the burst and not at its start.
    EXPECT_EQ(reports[1]["profiles"].begin().value()["username"], "cyd");
}

// The program itself, as the run command starts it.
TEST(LocalServiceProgram, MakesItsOwnKeyAndPrintsAddressesEscaped)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable the program has to make a key of its own, and the changed cache folder
    // keeps its data inside the temporary one.
    environment.remove(QStringLiteral("TESSIV_SUPABASE_KEY"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path());
    program.setProcessEnvironment(environment);
    // Port 0 lets the system choose a free port, so the real one has to be read from the output.
    program.start(QStringLiteral(TESSIV_LOCAL_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray out;
    QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] { out += program.readAllStandardOutput(); });
    static const QRegularExpression settings(QStringLiteral("TESSIV_SUPABASE_URL=http://127.0.0.1:(\\d+) TESSIV_SUPABASE_KEY=(\\S+)"));
    // Output may arrive in pieces, so the pattern is tried on everything gathered so far.
    ASSERT_TRUE(waitUntil([&] { return settings.match(QString::fromUtf8(out)).hasMatch(); }, 10000)) << out.toStdString();
    const QRegularExpressionMatch match = settings.match(QString::fromUtf8(out));
    const auto port = quint16(match.captured(1).toUInt());
    const QString key = match.captured(2);
    EXPECT_GE(key.size(), 32);

    // The address holds an escape character, which would start a terminal command, and a line
    // break followed by text that looks like a second code line. Both must reach the output only
    // in escaped form.
    const QByteArray otp = QByteArray::fromStdString(Json{{"email", "a\x1b[2J@b\nSign-in code for c@d: 000000"}}.dump());
    EXPECT_EQ(statusOf(exchange(port, raw("POST", "/auth/v1/otp", otp, QStringLiteral("local-stand-in")))), 401);
    EXPECT_EQ(statusOf(exchange(port, raw("POST", "/auth/v1/otp", otp, key))), 200);
    ASSERT_TRUE(waitUntil([&] { return out.contains("Sign-in code for a"); }, 5000));
    QTest::qWait(50);
    program.terminate();
    program.waitForFinished(5000);
    // Takes what is still unread after the program has ended.
    out += program.readAllStandardOutput();
    EXPECT_FALSE(out.contains('\x1b'));
    // With this option ^ matches after every line break, so an unescaped one in the address would
    // make the count 2.
    EXPECT_EQ(QString::fromUtf8(out).count(QRegularExpression(QStringLiteral("^Sign-in code for"), QRegularExpression::MultilineOption)), 1)
        << out.toStdString();
    EXPECT_TRUE(out.contains("Sign-in code for a\\u{1b}[2J@b\\u{a}Sign-in code for c@d: 000000: ")) << out.toStdString();
    // Its data was written when it ended, the new user with it.
    QFile data(home.filePath(QStringLiteral("tessiv-local-service/data.json")));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(Json::parse(data.readAll().toStdString(), nullptr, false)["users"].size(), 1u);
}
