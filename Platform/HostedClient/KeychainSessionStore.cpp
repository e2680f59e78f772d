#include "Platform/HostedClient/KeychainSessionStore.h"

#include <utility>

namespace Platform {

KeychainSessionStore::KeychainSessionStore(Keychain& keychain) : KeychainSessionStore(keychain, Timeouts{}) {}

KeychainSessionStore::KeychainSessionStore(Keychain& keychain, Timeouts timeouts)
    : m_keychain(keychain), m_timeouts(timeouts)
{
}

KeychainSessionStore::~KeychainSessionStore()
{
    if (m_running)
        m_keychain.cancel(m_running->call);
}

void KeychainSessionStore::read(const QString& item, Found found)
{
    m_keychain.read(item, m_timeouts.read, [life = std::weak_ptr(m_life), found = std::move(found)](std::optional<std::string> secret) {
        if (life.lock())
            found(std::move(secret));
    });
}

void KeychainSessionStore::write(const QString& item, const std::string& secret)
{
    change(item, secret);
}

void KeychainSessionStore::remove(const QString& item)
{
    change(item, std::nullopt);
}

void KeychainSessionStore::change(const QString& item, std::optional<std::string> secret)
{
    // A running call is left to end: cancelling it frees only this side, and the service could
    // still be making it when the next one arrives.
    m_queued[item] = std::move(secret);
    next();
}

void KeychainSessionStore::next()
{
    if (m_running || m_queued.empty())
        return;
    auto [item, secret] = *m_queued.begin();
    m_queued.erase(m_queued.begin());
    auto done = [this, life = std::weak_ptr(m_life)](bool) {
        if (!life.lock())
            return;
        m_running.reset();
        next();
    };
    // A removal waits as long as a write: it may have to unlock the collection first.
    const Keychain::Call call = secret ? m_keychain.write(item, *secret, m_timeouts.write, done)
                                       : m_keychain.remove(item, m_timeouts.write, done);
    m_running = Running{call};
}

}   // namespace Platform
