#pragma once

// The hosted client's session kept in the keychain, one item per item name. Where the keychain
// cannot keep it (no Secret Service, a refusal, a prompt nobody answers in time), the client
// holds the session for the run only.
// Promise: one keychain change at a time, each within timeouts.write; of the changes asked for
// while one runs, only the last per item is made, after it. A read answers within timeouts.read.

#include "Platform/HostedClient/SessionStore.h"
#include "Platform/Keychain/Keychain.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace Platform {

class KeychainSessionStore final : public SessionStore {
public:
    struct Timeouts {
        std::chrono::milliseconds read{10000};   // the start waits for the session this long at most
        // Long enough to choose a new keyring's password in the service's own dialog.
        std::chrono::milliseconds write{120000};
    };

    explicit KeychainSessionStore(Keychain& keychain);
    KeychainSessionStore(Keychain& keychain, Timeouts timeouts);
    ~KeychainSessionStore() override;
    KeychainSessionStore(const KeychainSessionStore&) = delete;
    KeychainSessionStore& operator=(const KeychainSessionStore&) = delete;

    void read(const QString& item, Found found) override;
    void write(const QString& item, const std::string& secret) override;
    void remove(const QString& item) override;

private:
    struct Running {
        Keychain::Call call;
    };

    void change(const QString& item, std::optional<std::string> secret);
    void next();

    Keychain& m_keychain;
    Timeouts m_timeouts;
    std::optional<Running> m_running;
    std::map<QString, std::optional<std::string>> m_queued;   // none: remove
    // Answers of the keychain that come after this store has gone find it expired.
    std::shared_ptr<int> m_life = std::make_shared<int>();
};

}   // namespace Platform
