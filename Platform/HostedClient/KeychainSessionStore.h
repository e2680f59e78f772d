#pragma once

// The hosted client's session kept in the keychain, one item per item name. Where the keychain
// cannot keep it, the client holds the session for the run only.

#include "Platform/HostedClient/SessionStore.h"
#include "Platform/Keychain/Keychain.h"

namespace Platform {

class KeychainSessionStore final : public SessionStore {
public:
    explicit KeychainSessionStore(Keychain& keychain) : m_keychain(keychain) {}

    std::optional<std::string> read(const QString& item) override { return m_keychain.read(item); }
    bool write(const QString& item, const std::string& secret) override { return m_keychain.write(item, secret); }
    void remove(const QString& item) override { m_keychain.remove(item); }

private:
    Keychain& m_keychain;
};

}   // namespace Platform
