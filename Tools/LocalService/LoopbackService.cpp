/*
 * Serves HTTP over TCP and answers either with replies scripted per method and path or, in
 * stateful mode, as a small backend with sign-in, tables, remote functions and object storage held
 * in memory. accept() registers a connection, readFrom() gathers bytes until parse() has a whole
 * request, respond() logs it and answer() picks the script or the handler. Stateful requests other
 * than GET arm a timer, after which flushChanges() hands onChanged a JSON copy of the state if it
 * differs from the last one. setData() loads such a copy.
 */
#include "Tools/LocalService/LoopbackService.h"

#include "Kit/Cloud/Level.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;
using Reply = LoopbackService::Reply;

// Table and remote function refusals share these four keys; a client tells them apart by code, as
// details and hint are null in each.
Reply databaseError(int status, const char* code, const std::string& message)
{
    return Reply::json(status, Ordered{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}});
}

// A refusal of a remote function, raised with its error code as the message.
Reply raised(const std::string& code)
{
    return databaseError(400, "P0001", code);
}

// Sign-in refusals have a shape of their own: code repeats the HTTP status as a number and
// error_code carries the name.
Reply authError(int status, const char* code, const char* message)
{
    return Reply::json(status, Ordered{{"code", status}, {"error_code", code}, {"msg", message}});
}

// The HTTP status is 400 for every storage refusal. The status that is meant, such as "404",
// travels as a string in the body, so a client must read statusCode to tell a missing object from
// a refused one.
Reply storageError(const char* status, const char* error, const char* message)
{
    return Reply::json(400, Ordered{{"statusCode", status}, {"error", error}, {"message", message}});
}

Reply unusableBody()
{
    return databaseError(400, "PGRST102", "The request body cannot be used");
}

Reply noContent()
{
    return Reply{204, {}, {}, false};
}

// UUIDs are compared as text, so both sides must be in lower case. Handlers pass JSON values
// straight in: one that is not a string throws on the conversion, and answer() turns that into a
// 400.
QString lower(const std::string& uuid)
{
    return QString::fromStdString(uuid).toLower();
}

// A missing key, a value of another kind and an object that is no object at all give the same
// empty string, so this never throws where lower() would.
QString text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// "eq.<value>" of a filter, lower-cased when it is a UUID; empty when absent.
QString filter(const LoopbackService::Request& request, const QString& column)
{
    // The value comes back in the case it was sent, "id=eq.AB" as "AB"; rest() lower-cases it
    // before comparing.
    for (const auto& [name, value] : request.queryItems())
        if (name == column && value.startsWith(QStringLiteral("eq.")))
            return value.mid(3);
    return {};
}

bool hasFilter(const LoopbackService::Request& request, const QString& column)
{
    for (const auto& item : request.queryItems())
        if (item.first == column)
            return true;
    return false;
}

// The first item wins when a name is repeated, and an absent name looks the same as an empty
// value.
QString queryValue(const LoopbackService::Request& request, const QString& name)
{
    for (const auto& item : request.queryItems())
        if (item.first == name)
            return item.second;
    return {};
}

// A column the row lacks is left out rather than set to null: "id,colour" on a row without a
// colour gives the id alone.
Json selected(const Json& row, const QString& columns)
{
    if (columns.isEmpty() || columns == u"*")
        return row;
    Json out = Json::object();
    for (const QString& column : columns.split(u','))
        if (row.contains(column.toStdString()))
            out[column.toStdString()] = row[column.toStdString()];
    return out;
}

bool validUsername(const QString& name)
{
    // The underscore must stand between two runs of letters or digits: "ab_c" matches, while
    // "_abc" and "a_b_c" do not. The length is checked apart from the pattern.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9]+(_[A-Za-z0-9]+)?$"));
    return name.size() >= 3 && name.size() <= 20 && rule.match(name).hasMatch();
}

// Escapes are undone on the bytes, before UTF-8 is read, because one character can span several of
// them: "%C3%A9" is two bytes and a single letter.
QString decoded(const QByteArray& segment)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
}

// Reads JSON without building it, refusing it once it nests deeper than the limit: the parser
// keeps its own stack, but building, copying or freeing a deeper document recurses.
class DepthCheck final : public nlohmann::json_sax<Json> {
public:
    explicit DepthCheck(int limit) : m_limit(limit) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Answering false makes sax_parse() stop at once and report failure. Objects and arrays share
    // one count: with a limit of 2, "[[1]]" passes and "[[[" is refused at its third bracket.
    bool start_object(std::size_t) override { return ++m_depth <= m_limit; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --m_depth >= 0; }
    bool start_array(std::size_t) override { return ++m_depth <= m_limit; }
    bool end_array() override { return --m_depth >= 0; }
    // A syntax error ends the parse with false as well, so bodyJson() needs no exception handling
    // around it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int m_limit;
    int m_depth = 0;
};

// The body as JSON; null when it is not JSON or nests too deep.
template <class J>
J bodyJson(const QByteArray& body)
{
    // The body is read twice: the first pass only measures it, and only a body that passes is
    // built as a document. An empty body fails the first pass and gives null. The second pass has
    // exceptions turned off.
    DepthCheck check(LoopbackService::maxNesting);
    if (!Json::sax_parse(body.begin(), body.end(), &check))
        return J();
    return J::parse(body.begin(), body.end(), nullptr, false);
}

Json bodyOf(const LoopbackService::Request& request)
{
    return bodyJson<Json>(request.body);
}

// A body a handler cannot use: the request gets 400.
struct Unusable {};

// A sum that does not fit stops at the nearest end of the range instead of wrapping. Overflow
// needs two operands of the same sign, so the sign of b alone tells which end: the maximum plus 1
// stays the maximum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// A whole number of at most 64 signed bits, else the request is unusable.
std::int64_t integer(const Json& value)
{
    // The library keeps non-negative numbers as unsigned, and is_number_integer() accepts those
    // too. 9223372036854775808 would therefore pass the first test yet turn negative when read as
    // signed, which the second one prevents. 1.5 and "5" fail the first.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())))
        throw Unusable{};
    return value.get<std::int64_t>();
}

// Of a pet row sent by the client: each column it may write, with the kind it must have.
void requireRowColumns(const Json& row)
{
    // Absent columns pass, since an update may send just one of them, but a null does not count as
    // a string. contains() has to come first: operator[] on a const object requires the key to
    // exist.
    for (const char* key : {"id", "name", "species", "image_path"})
        if (row.contains(key) && !row[key].is_string())
            throw Unusable{};
    if (row.contains("is_cutout") && !row["is_cutout"].is_boolean())
        throw Unusable{};
}

}   // namespace

// parse() stores the names in lower case, so the name asked for is lowered as well. An absent
// header and an empty one both give an empty array; hasHeader() tells them apart.
QByteArray LoopbackService::Request::header(const QByteArray& name) const
{
    const auto it = headers.find(name.toLower());
    return it == headers.end() ? QByteArray() : it->second;
}

bool LoopbackService::Request::hasHeader(const QByteArray& name) const
{
    return headers.count(name.toLower()) > 0;
}

std::vector<std::pair<QString, QString>> LoopbackService::Request::queryItems() const
{
    std::vector<std::pair<QString, QString>> items;
    if (query.isEmpty())
        return items;
    // Items are split before they are decoded, so an escaped "&" or "=" inside a value does not
    // act as a separator. An item without "=" becomes a name with an empty value, and repeated
    // names are all kept in order.
    for (const QByteArray& item : query.split('&')) {
        const qsizetype at = item.indexOf('=');
        QByteArray name = at < 0 ? item : item.left(at);
        QByteArray value = at < 0 ? QByteArray() : item.mid(at + 1);
        // The plus signs go before the escapes are undone, or an escaped plus would become a
        // space: "1%2B2+3" reads as "1+2 3".
        name.replace('+', ' ');
        value.replace('+', ' ');
        items.emplace_back(decoded(name), decoded(value));
    }
    return items;
}

nlohmann::ordered_json LoopbackService::Request::json() const
{
    // The ordered type keeps the keys as the client sent them. Both ways a body can fail end as
    // null, so a caller has one case to test.
    Ordered parsed = bodyJson<Ordered>(body);
    return parsed.is_discarded() ? Ordered() : parsed;
}

Reply LoopbackService::Reply::json(int status, const nlohmann::ordered_json& body)
{
    return Reply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump()), false};
}

// readFrom() writes nothing for this reply and leaves the socket open, so the client waits until
// it gives up itself. Hold is tested before drop.
Reply LoopbackService::Reply::held()
{
    Reply reply;
    reply.hold = true;
    return reply;
}

Reply LoopbackService::Reply::dropped()
{
    Reply reply;
    reply.drop = true;
    return reply;
}

LoopbackService::LoopbackService(QString key, QHostAddress address, quint16 port, QObject* parent)
    : QObject(parent)
    , now([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_key(std::move(key))
    , m_server(new QTcpServer(this))
    , m_changeTimer(new QTimer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket);
    });
    m_changeTimer->setSingleShot(true);
    connect(m_changeTimer, &QTimer::timeout, this, &LoopbackService::flushChanges);
    // The starting state is taken as already reported, so that flushChanges() speaks up only once
    // something differs from it.
    m_reported = QByteArray::fromStdString(data().dump());
    // A failure to listen is not raised here; isListening() tells. With port 0 the system picks a
    // free port, which url() then reads back.
    m_server->listen(address, port);
}

LoopbackService::~LoopbackService() = default;

bool LoopbackService::isListening() const
{
    return m_server->isListening();
}

QUrl LoopbackService::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

// Replies queue up per method and path, the path being compared exactly and without its query.
// Each answers one request, in the order they were added; once the queue is empty, requests go on
// to the stateful handler or get a 404.
void LoopbackService::script(QByteArray method, QByteArray path, Reply reply)
{
    m_scripts[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

std::vector<LoopbackService::Request> LoopbackService::requests(const QByteArray& prefix) const
{
    std::vector<Request> found;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(found),
                 [&](const Request& r) { return r.path.startsWith(prefix); });
    return found;
}

// An expired code is removed only when it is tried in auth(), so one past its time may still be
// answered here. Nothing is found once the code has been used.
std::optional<QString> LoopbackService::code(const QString& email) const
{
    const auto it = m_codes.find(email);
    return it == m_codes.end() ? std::nullopt : std::optional(it->second.code);
}

void LoopbackService::accept(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Only connections still waiting for a whole request are counted, because readFrom() removes
    // an entry before it answers.
    if (int(m_connections.size()) >= m_limits.connections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    Connection& connection = m_connections[socket];
    // Two clocks run for a connection: the deadline bounds the whole request and is never moved,
    // while the idle timer bounds each pause and is restarted as data arrives. The first pause is
    // held to the shorter of the two limits.
    connection.deadline = QDeadlineTimer(m_limits.requestMs);
    // As a child of the socket, the timer dies with it and cannot fire for a socket that is gone.
    connection.idle = new QTimer(socket);
    connection.idle->setSingleShot(true);
    connect(connection.idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connection.idle->start(std::min(m_limits.idleMs, m_limits.requestMs));
    // The map is keyed by the socket's address, so the entry must go with the socket; a later
    // socket could be given the same address. Erasing one that readFrom() has already removed does
    // nothing.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
}

// Works on everything received so far and starts from the first byte on each call, keeping nothing
// in between, so it gives the same result however the request was cut into packets.
LoopbackService::Parsed LoopbackService::parse(const QByteArray& received, qsizetype maxBody)
{
    Parsed parsed;
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a blank line the header is either unfinished or already over the limit. A blank line
    // found beyond the limit implies more bytes than the limit, so it ends as too large as well.
    if (end < 0 || end > maxHeader) {
        parsed.status = received.size() > maxHeader ? Parsed::Status::tooLarge : Parsed::Status::incomplete;
        return parsed;
    }
    Request& request = parsed.request;
    // Lines are split at the line feed alone, and the carriage return left at their end goes with
    // trimmed().
    const QList<QByteArray> lines = received.left(end).split('\n');
    // value() gives an empty array for a missing part, so a broken start line does not read out of
    // range. "GET /a?b=1 HTTP/1.1" gives the method GET, the path /a and the query b=1. The path
    // stays percent-encoded; storage() decodes it.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // The first colon divides the line, so "Host: a:80" keeps "a:80" as its value. A line
        // without a name is skipped, and the last of several headers of one name wins.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    // A request without the header has no body, so it is complete at its blank line.
    qsizetype length = 0;
    if (request.hasHeader("content-length")) {
        bool ok = false;
        length = request.header("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            parsed.status = Parsed::Status::malformed;
            return parsed;
        }
    }
    // The announced length is judged before the body arrives, so an oversized one is refused
    // without being collected.
    if (length > maxBody) {
        parsed.status = Parsed::Status::tooLarge;
        return parsed;
    }
    // The 4 is the blank line's "\r\n\r\n". With the header ending at 50 and a length of 10, 60
    // bytes hold only 6 of the body and the caller waits; at 64 the request is whole and consumed
    // is 64.
    if (received.size() - (end + 4) < length)
        return parsed;
    request.body = received.mid(end + 4, length);
    parsed.consumed = end + 4 + length;
    parsed.status = Parsed::Status::complete;
    return parsed;
}

void LoopbackService::readFrom(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) {
        socket->readAll();   // answered already; nothing more is read
        return;
    }
    Connection& connection = found->second;
    connection.received += socket->readAll();
    // disconnectFromHost() sends what is waiting before it closes, where abort() would throw the
    // status away.
    const auto refuse = [socket](const QByteArray& status) {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    };
    const Parsed parsed = parse(connection.received, m_limits.body);
    switch (parsed.status) {
    case Parsed::Status::incomplete: {
        // The pause allowed shrinks as the deadline nears, so a client sending a byte now and then
        // cannot stretch a request. With 5000 ms idle and 12000 ms for the request, data at 10000
        // ms leaves the timer 2000; past the deadline it fires at once.
        connection.idle->start(int(std::clamp<qint64>(connection.deadline.remainingTime(), 0, m_limits.idleMs)));
        return;
    }
    case Parsed::Status::tooLarge:
        // With the entry gone, whatever else the client sends is read and thrown away above. The
        // idle timer still runs, so a socket that does not finish closing is aborted.
        m_connections.erase(found);
        refuse("413 Too Large");
        return;
    case Parsed::Status::malformed:
        m_connections.erase(found);
        refuse("400 Bad Request");
        return;
    case Parsed::Status::complete:
        break;
    }
    // The connection is answered (or held on purpose, for good) and no longer counts as waiting.
    connection.idle->stop();
    // Neither found nor connection may be used after this line. The request is still there because
    // parsed holds its own copy of the bytes.
    m_connections.erase(found);
    const Reply reply = respond(parsed.request);
    if (reply.hold)
        return;
    if (reply.drop) {
        // A reply cut off after its status line. (A connection closed before any byte of the reply
        // is sent again once by Qt's HTTP layer, which takes it for a stale kept-alive connection.)
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // Each connection carries one request, and bytes received beyond it were dropped with the
    // entry. The length is always that of the body as held, so a scripted reply need not give one.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

Reply LoopbackService::respond(const Request& request)
{
    // The request is logged before it is answered, so refused and failing ones are found by
    // requests() too. With a limit of 3, the fourth request pushes out the oldest; without a limit
    // all are kept. The reference passed on is to the caller's request, not to the log, so
    // trimming does not touch it.
    m_requests.push_back(request);
    if (m_limits.log && m_requests.size() > *m_limits.log)
        m_requests.erase(m_requests.begin(), m_requests.end() - qsizetype(*m_limits.log));
    return answer(request);
}

void LoopbackService::changed()
{
    // A running timer is not restarted, so a burst of requests gives one report and a steady
    // stream cannot put it off for ever.
    if (onChanged && !m_changeTimer->isActive())
        m_changeTimer->start(m_changeDelayMs);
}

void LoopbackService::flushChanges()
{
    // Called directly, this takes the place of the report still waiting on the timer.
    m_changeTimer->stop();
    if (!onChanged)
        return;
    QByteArray text = QByteArray::fromStdString(data().dump());
    // Requests that were refused or changed nothing end here, because the text of the state is the
    // same.
    if (text == m_reported)
        return;
    // Stored before the call, so that a flush from within onChanged compares with the new state
    // and does not report it again.
    m_reported = std::move(text);
    onChanged(m_reported);
}

Reply LoopbackService::answer(const Request& request)
{
    // Scripts come first even in stateful mode, which lets a single request fail on demand while
    // the state stays untouched. An emptied queue may remain in the map, hence the second test.
    if (const auto it = m_scripts.find({request.method, request.path}); it != m_scripts.end() && !it->second.empty()) {
        Reply reply = it->second.front();
        it->second.pop_front();
        return reply;
    }
    if (m_stateful) {
        Reply reply;
        try {
            // The order of the handlers below matters: the JSON exceptions derive from
            // std::exception and would otherwise end as a 500. Unusable does not, and needs its
            // own.
            reply = stateful(request);
        } catch (const Unusable&) {
            reply = unusableBody();
        } catch (const Json::exception&) {
            reply = unusableBody();   // a value of another kind than the handler reads
        } catch (const std::exception&) {
            reply = Reply::json(500, Ordered{{"message", "internal error"}});
        }
        // This covers failed requests too, since a handler may have written something before it
        // threw.
        if (request.method != "GET")
            changed();
        return reply;
    }
    return Reply::json(404, Ordered{{"message", "no script"}});
}

// There are three outcomes: an id for a live session, nothing for an anonymous caller (no token,
// or the service key in its place), and nothing with refusal set for a token that is unknown or
// expired. Callers must look at refusal to tell the last two apart. A session expiring at 1000 is
// already refused at 1000.
std::optional<QString> LoopbackService::userOf(const Request& request, std::optional<Reply>& refusal) const
{
    const QByteArray authorization = request.header("authorization");
    const QString token = QString::fromUtf8(authorization.startsWith("Bearer ") ? authorization.mid(7) : QByteArray());
    if (token.isEmpty() || token == m_key)
        return std::nullopt;
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end() || it->second.expiresAt <= now()) {
        refusal = databaseError(401, "PGRST301", "JWT expired");
        return std::nullopt;
    }
    return it->second.userID;
}

Reply LoopbackService::stateful(const Request& request)
{
    if (QString::fromUtf8(request.header("apikey")) != m_key)
        return Reply::json(401, Ordered{{"message", "Invalid API key"}});
    const QString path = QString::fromUtf8(request.path);
    // Sign-in and functions come before the token check. A client renewing its session may still
    // send the expired token and must not be refused for it, and functions() checks the token
    // itself to answer in its own shape.
    if (path.startsWith(QStringLiteral("/auth/v1/")))
        return auth(request, path.mid(9));
    if (path.startsWith(QStringLiteral("/functions/v1/")))
        return functions(request, path.mid(14));
    std::optional<Reply> refusal;
    const QString user = userOf(request, refusal).value_or(QString());
    if (refusal) {
        if (path.startsWith(QStringLiteral("/storage/")))
            return storageError("403", "Unauthorized", "jwt expired");
        return *refusal;
    }
    // This must come before the table routes, whose prefix also matches it. The numbers given to
    // mid() are the lengths of the prefixes, 13 here, and have to change with them.
    if (path.startsWith(QStringLiteral("/rest/v1/rpc/")))
        return rpc(request, user, path.mid(13));
    if (path.startsWith(QStringLiteral("/rest/v1/")))
        return rest(request, user, path.mid(9));
    if (path.startsWith(QStringLiteral("/storage/v1/object/")))
        return storage(request, user, QString::fromUtf8(request.path.mid(19)));
    return Reply::json(404, Ordered{{"message", "not found"}});
}

// Each call adds a new pair of tokens and leaves earlier sessions alone. With the clock at 1000
// and a lifetime of 3600 the session ends at 4600; a huge lifetime stops at the largest number
// instead of wrapping into the past.
Ordered LoopbackService::newSession(const QString& userID)
{
    const QString access = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString refresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::int64_t issued = now();
    m_sessions[access] = {userID, saturatingAdd(issued, m_lifetime)};
    m_refreshTokens[refresh] = userID;
    QString email;
    // m_users runs from address to id, so the address is found by searching the values.
    for (const auto& [address, id] : m_users)
        if (id == userID)
            email = address;
    return Ordered{{"access_token", access.toStdString()},
                   {"token_type", "bearer"},
                   {"expires_in", m_lifetime},
                   {"expires_at", saturatingAdd(issued, m_lifetime)},
                   {"refresh_token", refresh.toStdString()},
                   {"user", {{"id", userID.toStdString()}, {"email", email.toStdString()}, {"aud", "authenticated"}}}};
}

Reply LoopbackService::auth(const Request& request, const QString& route)
{
    const Json body = bodyOf(request);
    // Only the three routes that read the body insist on an object; logout may come without one.
    if (!body.is_object() && (route == u"otp" || route == u"verify" || route == u"token"))
        return authError(400, "validation_failed", "The request body cannot be used");
    if (route == u"otp") {
        const QString email = text(body, "email");
        if (!email.contains(u'@') || email.startsWith(u'@') || email.endsWith(u'@'))
            return authError(400, "validation_failed", "Unable to validate email address: invalid format");
        // The first code asked for an address creates the account: its id, a profile under that id
        // with no username yet and, if so configured, a default pet. A known address only gets a
        // new code. created_at counts up from m_sequence rather than telling the time, so rows
        // made within one second still have an order.
        if (!m_users.count(email)) {
            m_users[email] = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_profiles[m_users[email]] = Json{{"id", m_users[email].toStdString()}, {"username", nullptr},
                                              {"pet_slots", 1}, {"username_removed", false}};
            if (m_defaultPets)
                m_pets.push_back(Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                      {"owner_id", m_users[email].toStdString()}, {"kind", "default"}, {"name", "Dedur"},
                                      {"species", "cat"}, {"is_cutout", false}, {"xp", 0}, {"created_at", ++m_sequence}});
        }
        // The upper bound is excluded, so the code runs from 100000 to 999999 and has six digits
        // without padding.
        const QString code = m_fixedCode.isEmpty() ? QString::number(QRandomGenerator::system()->bounded(100000, 1000000))
                                                    : m_fixedCode;
        // A new code replaces the one before it and starts again with no wrong tries.
        m_codes[email] = Code{code, saturatingAdd(now(), codeLifetime), 0};
        if (onCode)
            onCode(email, code);
        return Reply::json(200, Ordered::object());
    }
    if (route == u"verify") {
        const QString email = text(body, "email");
        const auto code = m_codes.find(email);
        // An unknown address, an expired code and a wrong one get the same reply, so the client
        // cannot tell which it was.
        const Reply invalid = authError(403, "otp_expired", "Token has expired or is invalid");
        if (code == m_codes.end())
            return invalid;
        // The time, the type and the code must all be right. The code is then erased before the
        // session is made, so it works once.
        if (code->second.expiresAt > now() && text(body, "type") == u"email" && code->second.code == text(body, "token")) {
            m_codes.erase(code);
            return Reply::json(200, newSession(m_users[email]));
        }
        // Guessing ends here: an expired code is gone, and so is one at its fifth wrong try.
        if (code->second.expiresAt <= now() || ++code->second.wrongTries >= codeTries)
            m_codes.erase(code);
        return invalid;
    }
    if (route == u"token" && queryValue(request, QStringLiteral("grant_type")) == u"refresh_token") {
        const auto it = m_refreshTokens.find(text(body, "refresh_token"));
        if (it == m_refreshTokens.end())
            return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        // The id is copied first, because erasing the entry destroys what the iterator points at.
        const QString user = it->second;
        m_refreshTokens.erase(it);   // refresh tokens are used once
        return Reply::json(200, newSession(user));
    }
    // The 7 skips "Bearer ". A token without a session erases nothing and still gets a 204.
    if (route == u"logout") {
        const QByteArray authorization = request.header("authorization");
        m_sessions.erase(QString::fromUtf8(authorization.mid(7)));
        return noContent();
    }
    return authError(404, "not_found", "not found");
}

Reply LoopbackService::rest(const Request& request, const QString& user, const QString& route)
{
    const QString columns = queryValue(request, QStringLiteral("select"));
    // The client asks for a bare object instead of a list through its Accept header; this is
    // honoured for profiles.
    const bool single = request.header("accept") == "application/vnd.pgrst.object+json";
    const bool representation = request.header("prefer").contains("return=representation");
    if (route == u"profiles" && request.method == "GET") {
        Json rows = Json::array();
        const QString id = filter(request, QStringLiteral("id"));
        // A caller sees its own profile and no other; a filter can narrow that to nothing but
        // never widen it. Asking for a single object then gives a 406 instead of an empty list.
        for (const auto& [key, row] : m_profiles)
            if (key == user && (id.isEmpty() || lower(row["id"]) == id.toLower()))
                rows.push_back(selected(row, columns));
        if (single) {
            if (rows.size() != 1)
                return databaseError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned");
            return Reply::json(200, rows[0]);
        }
        return Reply::json(200, rows);
    }
    if (route != u"pets")
        return databaseError(404, "42P01", "relation does not exist");
    // An anonymous caller has an empty id and owns nothing, so reading pets without signing in
    // gives an empty list rather than an error.
    const auto mine = [&](const Json& row) { return !user.isEmpty() && lower(row["owner_id"]) == user.toLower(); };
    const QString id = filter(request, QStringLiteral("id")).toLower();
    if (request.method == "GET") {
        const QString owner = filter(request, QStringLiteral("owner_id")).toLower();
        std::vector<Json> rows;
        for (const Json& row : m_pets)
            if (mine(row) && (owner.isEmpty() || lower(row["owner_id"]) == owner) && (id.isEmpty() || lower(row["id"]) == id))
                rows.push_back(row);
        // Sorting comes before the columns are picked, since the client may not have asked for
        // created_at.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Json& a, const Json& b) { return a["created_at"] < b["created_at"]; });
        Json out = Json::array();
        for (const Json& row : rows)
            out.push_back(selected(row, columns));
        return Reply::json(200, out);
    }
    if (request.method == "POST") {
        if (user.isEmpty())
            return databaseError(401, "42501", "new row violates row-level security policy for table \"pets\"");
        Json row = bodyOf(request);
        // row is not const, so a missing id is added here as null and then fails the string test.
        if (!row.is_object() || !row["id"].is_string())
            return databaseError(400, "22P02", "invalid input syntax");
        requireRowColumns(row);
        // Ids are compared across all owners, as they would be for a primary key, and without
        // regard to case.
        for (const Json& existing : m_pets)
            if (lower(existing["id"]) == lower(row["id"]))
                return databaseError(409, "23505", "duplicate key value violates unique constraint \"pets_pkey\"");
        // The default pet counts as well. The fiftieth row is still accepted, and with 50 stored
        // the next is refused.
        if (std::count_if(m_pets.begin(), m_pets.end(), mine) >= 50)
            return raised("too_many_saved_pets");
        // These columns are set after the client's own were taken over, so whatever it sent for
        // the owner, the kind or the XP is overwritten.
        row["owner_id"] = user.toStdString();
        row["id"] = lower(row["id"]).toStdString();
        row["kind"] = "photo";
        row["xp"] = 0;
        row["created_at"] = ++m_sequence;
        m_pets.push_back(row);
        return Reply{201, {}, {}, false};
    }
    if (!hasFilter(request, QStringLiteral("id")))
        return databaseError(400, "21000", "UPDATE requires a WHERE clause");
    Json out = Json::array();
    if (request.method == "PATCH") {
        const Json changes = bodyOf(request);
        if (!changes.is_object())
            return databaseError(400, "22P02", "invalid input syntax");
        requireRowColumns(changes);
        for (Json& row : m_pets)
            if (mine(row) && lower(row["id"]) == id) {
                // Columns outside these four are passed over without an error. All values were
                // checked above, before the first row is touched, so an update is not left half
                // done.
                for (const auto& [key, value] : changes.items())
                    if (key == "name" || key == "species" || key == "is_cutout" || key == "image_path")
                        row[key] = value;
                out.push_back(selected(row, columns));
            }
    } else if (request.method == "DELETE") {
        // The row is copied into the reply before erase_if() drops it. A row of another owner is
        // simply not matched, so that request succeeds with nothing removed.
        std::erase_if(m_pets, [&](const Json& row) {
            if (!(mine(row) && lower(row["id"]) == id))
                return false;
            out.push_back(selected(row, columns));
            return true;
        });
    } else {
        return databaseError(405, "PGRST000", "method not allowed");
    }
    return representation ? Reply::json(200, out) : noContent();
}

// Case is ignored, so "Rex" and "rex" are one name. Profiles whose username is null are skipped,
// and an empty id means that nobody has the name.
QString LoopbackService::userNamed(const QString& username) const
{
    for (const auto& [id, row] : m_profiles)
        if (row["username"].is_string() && text(row, "username").compare(username, Qt::CaseInsensitive) == 0)
            return id;
    return {};
}

// A friendship is stored once, with the smaller id first, so ("b", "a") is looked up as ("a",
// "b"). Whatever inserts or erases one has to order the pair in the same way.
bool LoopbackService::areFriends(const QString& a, const QString& b) const
{
    return m_friendships.count(std::minmax(a, b)) > 0;
}

// Gives the pet to show for a user: the one with the most XP, or the active one when topPet is
// false and that pet is still among the user's own. The first wins a tie, so of 10, 40 and 40 the
// second is taken. The result is null without pets and points into m_pets, so it lasts only until
// that list changes.
const nlohmann::json* LoopbackService::pictured(const QString& user, bool topPet) const
{
    const Json* top = nullptr;
    const Json* active = nullptr;
    const auto profile = m_profiles.find(user);
    const QString activeID = profile == m_profiles.end() ? QString() : text(profile->second, "active_pet");
    for (const Json& row : m_pets) {
        if (lower(row["owner_id"]) != user)
            continue;
        if (!top || row.value("xp", std::int64_t{0}) > top->value("xp", std::int64_t{0}))
            top = &row;
        if (!activeID.isEmpty() && lower(row["id"]) == activeID)
            active = &row;
    }
    return topPet || !active ? top : active;
}

std::optional<std::string> LoopbackService::pictureVersion(const nlohmann::json& pet) const
{
    const auto it = m_objects.find(text(pet, "image_path"));
    if (it == m_objects.end())
        return std::nullopt;
    // The first 8 bytes of the hash make 16 hex digits. They depend on the content alone, so a
    // client can notice a new picture stored under an unchanged path.
    return QCryptographicHash::hash(it->second, QCryptographicHash::Sha256).left(8).toHex().toStdString();
}

Reply LoopbackService::rpc(const Request& request, const QString& user, const QString& function)
{
    const Json params = bodyOf(request);
    if (!params.is_object())
        return databaseError(400, "PGRST102", "Empty or invalid json");
    // Signing in is required before the name is looked at, so an anonymous caller gets this even
    // for a function that does not exist.
    if (user.isEmpty())
        return raised("not_authenticated");
    // A reference into the map: what is assigned to me below is stored in the profile at once.
    Json& me = m_profiles[user];
    if (function == u"claim_username") {
        const QString name = text(params, "name");
        if (!validUsername(name))
            return raised("username_invalid");
        // The caller may claim its own name again, which lets it change the case of the letters.
        if (const QString owner = userNamed(name); !owner.isEmpty() && owner != user)
            return databaseError(409, "23505", "duplicate key value violates unique constraint \"profiles_username_key\"");
        me["username"] = name.toStdString();
        me["username_removed"] = false;
        return Reply::json(200, Json::array({me}));
    }
    if (function == u"report_petting") {
        Json results = Json::array();
        const std::int64_t seconds = integer(params.value("seconds", Json(0)));
        const Json ids = params.value("pet_ids", Json::array());
        // The whole list is checked before any XP is added, so a bad entry changes nothing, and a
        // negative time cannot take XP away. Unknown pets and those of other users are left out of
        // the results without an error. A pet at 90 XP with 30 seconds ends at 120.
        if (seconds < 0 || !ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const Json& id) { return id.is_string(); }))
            throw Unusable{};
        for (const Json& id : ids)
            for (Json& row : m_pets)
                if (lower(row["id"]) == lower(id) && lower(row["owner_id"]) == user) {
                    row["xp"] = saturatingAdd(row["xp"].get<std::int64_t>(), seconds);
                    const std::int64_t xp = row["xp"];
                    results.push_back({{"pet_id", row["id"]}, {"xp_gained", seconds}, {"xp", xp}, {"level", Level::number(xp)}});
                }
        return Reply::json(200, results);
    }
    if (function == u"set_active_pet") {
        const QString pet = text(params, "pet").toLower();
        // An empty or missing pet skips this check and clears the choice, which pictured() reads
        // as having no active pet.
        if (!pet.isEmpty() && std::none_of(m_pets.begin(), m_pets.end(), [&](const Json& row) {
                return lower(row["id"]) == pet && lower(row["owner_id"]) == user;
            }))
            return raised("not_your_pet");
        me["active_pet"] = pet.toStdString();
        return noContent();
    }
    if (function == u"friends") {
        Json rows = Json::array();
        const auto entry = [&](const QString& other, const char* status) {
            Json row{{"user_id", other.toStdString()}, {"status", status}};
            // The username is left out, not sent as null, while the other user has none.
            if (m_profiles[other]["username"].is_string())
                row["username"] = m_profiles[other]["username"];
            rows.push_back(row);
        };
        // The pair is ordered by id and not by who asked, so the caller can be on either side and
        // the other side is reported.
        for (const auto& [a, b] : m_friendships)
            if (a == user || b == user)
                entry(a == user ? b : a, "friend");
        // Unlike friendships, requests have a direction: the sender comes first, and that decides
        // between outgoing and incoming.
        for (const auto& [from, to] : m_requestsSent) {
            if (from == user)
                entry(to, "outgoing");
            if (to == user)
                entry(from, "incoming");
        }
        return Reply::json(200, rows);
    }
    if (function == u"send_friend_request") {
        if (!me["username"].is_string())
            return raised("username_needed");
        const QString other = userNamed(text(params, "username"));
        if (other.isEmpty())
            return raised("user_not_found");
        if (other == user)
            return raised("cant_friend_yourself");
        if (areFriends(user, other))
            return raised("already_friends");
        // If the other user has already asked, the two requests meet: the waiting one is removed
        // and the friendship starts without a further answer.
        if (m_requestsSent.erase({other, user})) {
            m_friendships.insert(std::minmax(user, other));
            return Reply::json(200, "accepted");
        }
        // This is a set, so asking twice leaves one request and gives the same reply.
        m_requestsSent.insert({user, other});
        return Reply::json(200, "pending");
    }
    if (function == u"respond_friend_request") {
        const QString from = text(params, "requester").toLower();
        // The request is used up whether it is accepted or declined. A missing "accept" counts as
        // declining.
        if (!m_requestsSent.erase({from, user}))
            return raised("no_request");
        if (params.value("accept", false))
            m_friendships.insert(std::minmax(user, from));
        return noContent();
    }
    if (function == u"remove_friend") {
        const QString other = text(params, "other").toLower();
        // The counts are added rather than joined with "or", which would stop at the first hit and
        // skip the remaining erases.
        const bool removed = m_friendships.erase(std::minmax(user, other)) + m_requestsSent.erase({user, other}) +
                             m_requestsSent.erase({other, user});
        return removed ? noContent() : raised("not_friends");
    }
    if (function == u"block_user" || function == u"unblock_user") {
        const QString other = text(params, "other").toLower();
        if (function == u"block_user") {
            // Blocking ends the friendship and the requests of both directions, and it succeeds
            // even where there were none.
            m_friendships.erase(std::minmax(user, other));
            m_requestsSent.erase({user, other});
            m_requestsSent.erase({other, user});
        }
        return noContent();
    }
    if (function == u"report_username") {
        const QString other = userNamed(text(params, "username"));
        if (other.isEmpty())
            return raised("user_not_found");
        return other == user ? raised("cant_report_yourself") : noContent();
    }
    if (function == u"friend_pets") {
        const QString other = text(params, "friend").toLower();
        if (!areFriends(user, other))
            return raised("not_friends");
        Json rows = Json::array();
        for (const Json& row : m_pets)
            if (lower(row["owner_id"]) == other) {
                // The list of columns is what a friend gets to see; the owner's id and created_at
                // are not in it.
                Json pet = selected(row, QStringLiteral("id,kind,name,species,is_cutout,image_path,xp"));
                if (const std::optional<std::string> version = pictureVersion(row))
                    pet["image_version"] = *version;
                rows.push_back(pet);
            }
        return Reply::json(200, rows);
    }
    if (function == u"leaderboard") {
        const std::string kind = params.value("kind", "");
        if (kind != "weekly_xp" && kind != "top_pet_level")
            return raised("invalid kind");
        std::vector<std::pair<std::int64_t, QString>> totals;
        for (const auto& [id, profile] : m_profiles) {
            // The caller stays on the friends' board although nobody is a friend of themselves.
            if (params.value("scope", "") == "friends" && id != user && !areFriends(id, user))
                continue;
            std::int64_t xp = 0;
            // One board adds up the XP of a user's pets and the other takes the best pet: 30 and
            // 50 give 80 or 50. A user without pets is listed with 0.
            for (const Json& row : m_pets)
                if (lower(row["owner_id"]) == id)
                    xp = kind == "weekly_xp" ? saturatingAdd(xp, row["xp"].get<std::int64_t>()) : std::max(xp, row["xp"].get<std::int64_t>());
            totals.emplace_back(xp, id);
        }
        // The sort is stable, so equal totals keep the order of m_profiles and the board does not
        // shuffle between calls. Equal totals still get different ranks.
        std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        Json rows = Json::array();
        // Without "max_rows" the limit is 0 and the board comes back empty.
        const std::int64_t maxRows = integer(params.value("max_rows", Json(0)));
        for (std::size_t i = 0; i < totals.size() && static_cast<std::int64_t>(i) < maxRows; ++i) {
            Json row{{"rank", i + 1}, {"user_id", totals[i].second.toStdString()}, {"is_me", totals[i].second == user},
                     {"xp", totals[i].first}, {"level", Level::number(totals[i].first)}};
            if (m_profiles[totals[i].second]["username"].is_string())
                row["username"] = m_profiles[totals[i].second]["username"];
            if (const Json* pet = pictured(totals[i].second, kind == "top_pet_level")) {
                // The pet's columns are renamed for the board, and those that are missing or null
                // are left out.
                for (const auto& [from, to] : {std::pair{"id", "pet_id"}, std::pair{"name", "pet_name"},
                                               std::pair{"kind", "avatar_kind"}, std::pair{"species", "avatar_species"},
                                               std::pair{"image_path", "avatar_path"}})
                    if (pet->contains(from) && pet->at(from).is_string())
                        row[to] = pet->at(from);
                if (const std::optional<std::string> version = pictureVersion(*pet))
                    row["avatar_version"] = *version;
            }
            rows.push_back(row);
        }
        return Reply::json(200, rows);
    }
    return databaseError(404, "PGRST202", "Could not find the function");
}

Reply LoopbackService::storage(const Request& request, const QString& user, const QString& route)
{
    if (user.isEmpty())
        return storageError("403", "Unauthorized", "new row violates row-level security policy");
    if (request.method == "DELETE" && route == u"pets") {
        const Json body = bodyOf(request);
        if (!body.is_object() || !body.value("prefixes", Json::array()).is_array())
            return storageError("400", "invalid", "The request body cannot be used");
        Json removed = Json::array();
        // Despite the key's name, each entry is a full object path and must match exactly. The
        // first segment has to be the caller's id; others are skipped, and the reply lists what
        // was really removed.
        for (const Json& prefix : body.value("prefixes", Json::array())) {
            const QString path = QString::fromStdString(prefix.is_string() ? prefix.get<std::string>() : "");
            if (path.section(u'/', 0, 0) == user && m_objects.erase(path))
                removed.push_back({{"name", path.toStdString()}, {"bucket_id", "pets"}});
        }
        return Reply::json(200, removed);
    }
    if (!route.startsWith(QStringLiteral("pets/")))
        return storageError("404", "Bucket not found", "Bucket not found");
    QStringList segments;
    // The path is split before its segments are decoded, so an escaped slash cannot end the first
    // segment, which the write check compares with the caller's id.
    for (const QByteArray& segment : route.mid(5).toUtf8().split('/'))
        segments.append(decoded(segment));
    const QString path = segments.join(u'/');
    // Reading asks for a signed-in user but not for the owner, as the pictures of friends and of
    // the leaderboard belong to others.
    if (request.method == "GET") {
        const auto it = m_objects.find(path);
        if (it == m_objects.end())
            return storageError("404", "not_found", "Object not found");
        return Reply{200, {{"Content-Type", "image/png"}}, it->second, false};
    }
    if (request.method == "POST" || request.method == "PUT") {
        if (segments.value(0) != user)
            return storageError("403", "Unauthorized", "new row violates row-level security policy");
        // An existing object is replaced only when the client says so in the header, for PUT as
        // well as POST.
        if (m_objects.count(path) && request.header("x-upsert") != "true")
            return storageError("409", "Duplicate", "The resource already exists");
        m_objects[path] = request.body;
        return Reply::json(200, Ordered{{"Key", ("pets/" + path).toStdString()}});
    }
    return storageError("405", "invalid", "method not allowed");
}

Reply LoopbackService::functions(const Request& request, const QString& route)
{
    std::optional<Reply> refusal;
    const std::optional<QString> user = userOf(request, refusal);
    // An anonymous caller and an expired token get the same answer here, so the refusal's own text
    // is not used.
    if (!user)
        return Reply::json(401, Ordered{{"msg", "Invalid JWT"}});
    if (route != u"delete-account" || request.method != "POST")
        return Reply::json(404, Ordered{{"error", "not found"}});
    // user is a copy made by userOf(), so it stays valid while the session it came from is erased
    // below. Objects are matched by the first segment of their path, the owner's id.
    std::erase_if(m_users, [&](const auto& pair) { return pair.second == *user; });
    std::erase_if(m_sessions, [&](const auto& pair) { return pair.second.userID == *user; });
    std::erase_if(m_refreshTokens, [&](const auto& pair) { return pair.second == *user; });
    std::erase_if(m_pets, [&](const Json& row) { return lower(row["owner_id"]) == *user; });
    std::erase_if(m_objects, [&](const auto& pair) { return pair.first.section(u'/', 0, 0) == *user; });
    m_profiles.erase(*user);
    return Reply::json(200, Ordered{{"deleted", true}});
}

// The keys written here are the ones setData() requires, so the two must change together. Pending
// codes, scripts and the request log are not part of it. Pictures are written as base64, since
// JSON strings cannot hold arbitrary bytes.
nlohmann::json LoopbackService::data() const
{
    Json sessions = Json::object();
    for (const auto& [token, session] : m_sessions)
        sessions[token.toStdString()] = {{"user", session.userID.toStdString()}, {"expires_at", session.expiresAt}};
    Json objects = Json::object();
    for (const auto& [path, bytes] : m_objects)
        objects[path.toStdString()] = bytes.toBase64().toStdString();
    const auto map = [](const std::map<QString, QString>& from) {
        Json out = Json::object();
        for (const auto& [key, value] : from)
            out[key.toStdString()] = value.toStdString();
        return out;
    };
    const auto pairs = [](const std::set<std::pair<QString, QString>>& from) {
        Json out = Json::array();
        for (const auto& [a, b] : from)
            out.push_back({a.toStdString(), b.toStdString()});
        return out;
    };
    Json profiles = Json::object();
    for (const auto& [id, row] : m_profiles)
        profiles[id.toStdString()] = row;
    // The sequence is saved too, so that pets added after a reload still sort behind the older
    // ones.
    return Json{{"users", map(m_users)}, {"sessions", sessions}, {"refresh_tokens", map(m_refreshTokens)},
                {"profiles", profiles}, {"pets", m_pets}, {"objects", objects},
                {"requests", pairs(m_requestsSent)}, {"friendships", pairs(m_friendships)}, {"sequence", m_sequence}};
}

void LoopbackService::setData(const nlohmann::json& data)
{
    const auto map = [](const Json& from) {
        std::map<QString, QString> out;
        for (const auto& [key, value] : from.items())
            out[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
        return out;
    };
    const auto pairs = [](const Json& from) {
        std::set<std::pair<QString, QString>> out;
        for (const Json& pair : from)
            out.insert({QString::fromStdString(pair.at(0).get<std::string>()), QString::fromStdString(pair.at(1).get<std::string>())});
        return out;
    };
    // at() and get() throw on a missing key or a value of the wrong kind, possibly after some
    // members were already replaced.
    try {
        m_users = map(data.at("users"));
        m_refreshTokens = map(data.at("refresh_tokens"));
        m_sessions.clear();
        for (const auto& [token, session] : data.at("sessions").items())
            m_sessions[QString::fromStdString(token)] = {QString::fromStdString(session.at("user").get<std::string>()),
                                                         session.at("expires_at").get<std::int64_t>()};
        m_profiles.clear();
        for (const auto& [id, row] : data.at("profiles").items())
            m_profiles[QString::fromStdString(id)] = row;
        m_pets = data.at("pets").get<std::vector<Json>>();
        m_objects.clear();
        for (const auto& [path, bytes] : data.at("objects").items())
            m_objects[QString::fromStdString(path)] = QByteArray::fromBase64(QByteArray::fromStdString(bytes.get<std::string>()));
        m_requestsSent = pairs(data.at("requests"));
        m_friendships = pairs(data.at("friendships"));
        m_sequence = data.at("sequence").get<std::int64_t>();
    } catch (const Json::exception&) {
        // All of it is cleared rather than just the part that failed, because a mix of old and new
        // state could name users or pets that are not there.
        m_users.clear();
        m_refreshTokens.clear();
        m_sessions.clear();
        m_profiles.clear();
        m_pets.clear();
        m_objects.clear();
        m_requestsSent.clear();
        m_friendships.clear();
        m_sequence = 0;
    }
    // What was read is already where it came from.
    m_reported = QByteArray::fromStdString(this->data().dump());
}
