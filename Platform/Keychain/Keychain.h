#pragma once

// Secrets of one service, one per account name, in the desktop's Secret Service.
// Promise: secrets go only to the Secret Service (libsecret), into its default collection, never
// into a plain file. No call blocks: each returns at once and is answered later, exactly once, on
// the keychain's own thread from its event loop, never from inside the call. The service is
// spoken to from a thread of the keychain's own, so a password prompt that stays open holds
// nothing else up. A call not answered within its timeout, and a call given to cancel(), is
// cancelled (an open prompt dismissed) and answered as failed at once. When the keychain ends,
// the calls still waiting are cancelled and never answered; ending waits at most a quarter of a
// second for the service to take the cancellations. Where no Secret Service is reachable or its
// collection stays locked, read gives none and write and remove give false. Nothing is cached.
// Never throws.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Platform {

class Keychain : public QObject {
    Q_OBJECT
public:
    using Call = std::uint64_t;
    using Found = std::function<void(std::optional<std::string>)>;
    using Done = std::function<void(bool)>;

    explicit Keychain(QString service, QObject* parent = nullptr);
    ~Keychain() override;

    [[nodiscard]] const QString& service() const { return m_service; }
    Call read(const QString& account, std::chrono::milliseconds timeout, Found found);
    // Replaces what the account held.
    Call write(const QString& account, const std::string& secret, std::chrono::milliseconds timeout, Done done);
    // True also when there was nothing to remove.
    Call remove(const QString& account, std::chrono::milliseconds timeout, Done done);
    // A call already answered is left alone.
    void cancel(Call call);

private:
    class Worker;
    struct Waiting {
        std::function<void(bool, std::optional<std::string>)> answer;
        std::shared_ptr<void> cancellable;   // a GCancellable, shared with the worker
    };
    enum class Kind { read, write, remove };

    Call start(Kind kind, const QString& account, const std::string& secret, std::chrono::milliseconds timeout,
               std::function<void(bool, std::optional<std::string>)> answer);
    void answer(Call call, bool succeeded, std::optional<std::string> secret);

    QString m_service;
    Call m_next = 1;
    std::map<Call, Waiting> m_waiting;
    std::unique_ptr<Worker> m_worker;
};

}   // namespace Platform
