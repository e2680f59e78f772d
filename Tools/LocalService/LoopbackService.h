#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that speaks the hosted service's interface, for tests and
// for trying the application on one machine. Requests are recorded (all of them unless a limit is
// set). Scripted replies, queued per method and path, answer first (each once); what no script
// answers goes to the stateful service when it is on (users with e-mail codes, sessions with a set
// lifetime, the profiles and pets tables with owner checks, the remote functions, the pictures'
// storage and the account deletion; leaderboard rows carry each user's pictured pet, and pictures
// a version that follows their bytes), and gets 404 otherwise. The stateful service takes only
// requests that carry the key, answers 400 for a body it cannot use (JSON nested deeper than
// `maxNesting` included), saturates its sums, voids a sign-in code at its fifth wrong try and
// after `codeLifetime` seconds. One reply per connection, which is then closed; connections past
// the cap are closed unanswered, and one whose request stays incomplete is closed when it idles
// or outlasts its deadline.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

class LoopbackService : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;    // as sent, percent-encoded
        QByteArray query;   // as sent, without "?"
        std::map<QByteArray, QByteArray> headers;   // names in lower case
        QByteArray body;

        [[nodiscard]] QByteArray header(const QByteArray& name) const;
        [[nodiscard]] bool hasHeader(const QByteArray& name) const;
        // Decoded query items in their order.
        [[nodiscard]] std::vector<std::pair<QString, QString>> queryItems() const;
        // Null when the body is not JSON or nests deeper than maxNesting.
        [[nodiscard]] nlohmann::ordered_json json() const;
    };

    // How much one connection, and the service as a whole, may hold.
    struct Limits {
        int connections = 64;                    // open at once; more are closed at once
        int idleMs = 10'000;                     // silence before a request is complete
        int requestMs = 60'000;                  // from connecting to a complete request
        qsizetype body = 64 * 1024 * 1024;       // bytes; a longer body is refused with 413
        std::optional<std::size_t> log;          // requests kept, the newest; all when none
    };
    static constexpr qsizetype maxHeader = 64 * 1024;
    static constexpr int maxNesting = 64;
    static constexpr std::int64_t codeLifetime = 5 * 60;
    static constexpr int codeTries = 5;

    // A request read from the start of what a connection sent.
    struct Parsed {
        enum class Status { incomplete, complete, tooLarge, malformed };
        Status status = Status::incomplete;
        Request request;
        qsizetype consumed = 0;   // bytes of the request, when complete
    };
    [[nodiscard]] static Parsed parse(const QByteArray& received, qsizetype maxBody);

    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool drop = false;   // close the connection in the middle of the reply
        bool hold = false;   // never answer; the connection stays open

        [[nodiscard]] static Reply json(int status, const nlohmann::ordered_json& body);
        [[nodiscard]] static Reply dropped();
        [[nodiscard]] static Reply held();
    };

    // key: the publishable key that requests must carry.
    explicit LoopbackService(QString key = QStringLiteral("test-publishable-key"),
                             QHostAddress address = QHostAddress::LocalHost, quint16 port = 0,
                             QObject* parent = nullptr);
    ~LoopbackService() override;

    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] const QString& key() const { return m_key; }

    void setLimits(Limits limits) { m_limits = limits; }
    void script(QByteArray method, QByteArray path, Reply reply);
    void setStateful(bool stateful) { m_stateful = stateful; }
    // Each new user also gets the account's record of the built-in pet, as the hosted service
    // gives one, so that petting the built-in cat earns XP.
    void setDefaultPets(bool defaultPets) { m_defaultPets = defaultPets; }
    // Every sign-in code is this one instead of a random one (for tests).
    void setFixedCode(QString code) { m_fixedCode = std::move(code); }
    // Seconds that a new session's access token lasts.
    void setSessionLifetime(std::int64_t seconds) { m_lifetime = seconds; }
    // Called with each sign-in code when it is made.
    std::function<void(const QString& email, const QString& code)> onCode;
    // Called with the stateful service's data as JSON text when it changed, at most once every
    // changeDelayMs: the changes of a burst of requests come together.
    std::function<void(const QByteArray& data)> onChanged;
    void setChangeDelay(int ms) { m_changeDelayMs = ms; }
    // Reports a change still waiting for its delay now.
    void flushChanges();
    // Unix seconds, for sessions and codes.
    std::function<std::int64_t()> now;

    // Records the request and answers it, as a connection does.
    Reply respond(const Request& request);

    [[nodiscard]] const std::vector<Request>& requests() const { return m_requests; }
    // The recorded requests whose path starts with prefix.
    [[nodiscard]] std::vector<Request> requests(const QByteArray& prefix) const;
    void clearRequests() { m_requests.clear(); }

    [[nodiscard]] std::optional<QString> code(const QString& email) const;
    // The stateful service's data as JSON, and back; data that does not read leaves it empty.
    [[nodiscard]] nlohmann::json data() const;
    void setData(const nlohmann::json& data);
    // Puts a picture into storage directly (a friend's, a leaderboard avatar).
    void putObject(const QString& path, const QByteArray& bytes) { m_objects[path] = bytes; }

private:
    struct Session {
        QString userID;
        std::int64_t expiresAt = 0;
    };

    struct Connection {
        QByteArray received;
        QTimer* idle = nullptr;
        QDeadlineTimer deadline;   // for the whole request
    };

    void accept(QTcpSocket* socket);
    void readFrom(QTcpSocket* socket);
    void changed();
    Reply answer(const Request& request);
    Reply stateful(const Request& request);
    Reply auth(const Request& request, const QString& route);
    Reply rest(const Request& request, const QString& user, const QString& route);
    Reply rpc(const Request& request, const QString& user, const QString& function);
    Reply storage(const Request& request, const QString& user, const QString& route);
    Reply functions(const Request& request, const QString& route);
    // The user of a valid access token; none for the publishable key; an expired or unknown token
    // gives the reply to send instead.
    std::optional<QString> userOf(const Request& request, std::optional<Reply>& refusal) const;
    nlohmann::ordered_json newSession(const QString& userID);
    [[nodiscard]] QString userNamed(const QString& username) const;
    [[nodiscard]] bool areFriends(const QString& a, const QString& b) const;
    // The pet beside the user's leaderboard rows: the active one on the weekly board when set,
    // else the one with the most XP; none without pets.
    [[nodiscard]] const nlohmann::json* pictured(const QString& user, bool topPet) const;
    // A stored picture's version: it changes with the picture's bytes.
    [[nodiscard]] std::optional<std::string> pictureVersion(const nlohmann::json& pet) const;

    struct Code {
        QString code;
        std::int64_t expiresAt = 0;
        int wrongTries = 0;
    };

    QString m_key;
    QTcpServer* m_server;
    Limits m_limits;
    std::map<QTcpSocket*, Connection> m_connections;
    int m_changeDelayMs = 1000;
    QTimer* m_changeTimer;
    QByteArray m_reported;   // the data as last reported to onChanged
    bool m_stateful = false;
    bool m_defaultPets = false;
    std::int64_t m_lifetime = 3600;
    QString m_fixedCode;
    std::vector<Request> m_requests;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<Reply>> m_scripts;

    // The stateful service's data.
    std::map<QString, QString> m_users;   // e-mail -> id
    std::map<QString, Code> m_codes;   // e-mail -> its newest code
    std::map<QString, Session> m_sessions;        // access token -> session
    std::map<QString, QString> m_refreshTokens;   // refresh token -> user id
    std::map<QString, nlohmann::json> m_profiles;   // id -> row
    std::vector<nlohmann::json> m_pets;            // rows with "owner_id" and "created_at"
    std::map<QString, QByteArray> m_objects;        // storage path -> bytes
    std::set<std::pair<QString, QString>> m_requestsSent;   // (from, to) waiting
    std::set<std::pair<QString, QString>> m_friendships;    // (a, b) with a < b
    std::int64_t m_sequence = 0;
};
