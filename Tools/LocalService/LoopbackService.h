#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that speaks the hosted service's interface, for tests and
// for trying the application on one machine. Every request is recorded. Scripted replies, queued
// per method and path, answer first (each once); what no script answers goes to the stateful
// service when it is on (users with e-mail codes, sessions with a set lifetime, the profiles and
// pets tables with owner checks, the remote functions, the pictures' storage and the account
// deletion; leaderboard rows carry each user's pictured pet, and pictures a version that
// follows their bytes), and gets 404 otherwise. One reply per connection, which is then closed.

#include <QByteArray>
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
        [[nodiscard]] nlohmann::ordered_json json() const;   // null when the body is not JSON
    };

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
    // Called after each request that may have changed the stateful service's data.
    std::function<void()> onChanged;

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

    void readFrom(QTcpSocket* socket);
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

    QString m_key;
    QTcpServer* m_server;
    bool m_stateful = false;
    bool m_defaultPets = false;
    std::int64_t m_lifetime = 3600;
    QString m_fixedCode;
    std::vector<Request> m_requests;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<Reply>> m_scripts;

    // The stateful service's data.
    std::map<QString, QString> m_users;   // e-mail -> id
    std::map<QString, QString> m_codes;   // e-mail -> code
    std::map<QString, Session> m_sessions;        // access token -> session
    std::map<QString, QString> m_refreshTokens;   // refresh token -> user id
    std::map<QString, nlohmann::json> m_profiles;   // id -> row
    std::vector<nlohmann::json> m_pets;            // rows with "owner_id" and "created_at"
    std::map<QString, QByteArray> m_objects;        // storage path -> bytes
    std::set<std::pair<QString, QString>> m_requestsSent;   // (from, to) waiting
    std::set<std::pair<QString, QString>> m_friendships;    // (a, b) with a < b
    std::int64_t m_sequence = 0;
};
