#pragma once

// Where the hosted client keeps its session between runs: one secret text per item name.

#include <QString>

#include <map>
#include <optional>
#include <string>

namespace Platform {

class SessionStore {
public:
    virtual ~SessionStore() = default;
    [[nodiscard]] virtual std::optional<std::string> read(const QString& item) = 0;
    // False when the store could not keep it.
    virtual bool write(const QString& item, const std::string& secret) = 0;
    virtual void remove(const QString& item) = 0;
};

// Keeps the session for the run only.
class MemorySessionStore final : public SessionStore {
public:
    std::optional<std::string> read(const QString& item) override
    {
        const auto it = m_items.find(item);
        return it == m_items.end() ? std::nullopt : std::optional(it->second);
    }
    bool write(const QString& item, const std::string& secret) override
    {
        m_items[item] = secret;
        return true;
    }
    void remove(const QString& item) override { m_items.erase(item); }

private:
    std::map<QString, std::string> m_items;
};

}   // namespace Platform
