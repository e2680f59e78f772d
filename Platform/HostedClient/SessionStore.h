#pragma once

// Where the hosted client keeps its session between runs: one secret text per item name.
// Writes and removals are kept in the background, in the order they were asked for; one that
// fails leaves the item as it was.

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Platform {

class SessionStore {
public:
    using Found = std::function<void(std::optional<std::string>)>;

    virtual ~SessionStore() = default;
    // Answers once on the caller's thread, none when nothing is kept or the store could not say
    // in time; possibly from inside the call.
    virtual void read(const QString& item, Found found) = 0;
    virtual void write(const QString& item, const std::string& secret) = 0;
    virtual void remove(const QString& item) = 0;
};

// Keeps the session for the run only; answers at once.
class MemorySessionStore final : public SessionStore {
public:
    void read(const QString& item, Found found) override { found(held(item)); }
    [[nodiscard]] std::optional<std::string> held(const QString& item) const
    {
        const auto it = m_items.find(item);
        return it == m_items.end() ? std::nullopt : std::optional(it->second);
    }
    void write(const QString& item, const std::string& secret) override { m_items[item] = secret; }
    void remove(const QString& item) override { m_items.erase(item); }

private:
    std::map<QString, std::string> m_items;
};

}   // namespace Platform
