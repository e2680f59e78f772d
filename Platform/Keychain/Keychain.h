#pragma once

// Secrets of one service, one per account name, in the desktop's Secret Service.
// Promise: secrets go only to the Secret Service (libsecret), into its default collection, never
// into a plain file; where no Secret Service is reachable (or its collection stays locked), read
// gives none and write and remove give false. Each call blocks for the service's D-Bus round
// trips; nothing is cached. Never throws.

#include <QString>

#include <optional>
#include <string>

namespace Platform {

class Keychain {
public:
    explicit Keychain(QString service);

    [[nodiscard]] const QString& service() const { return m_service; }
    // Whether a Secret Service answers now.
    [[nodiscard]] bool isAvailable() const;
    [[nodiscard]] std::optional<std::string> read(const QString& account) const;
    // Replaces what the account held.
    bool write(const QString& account, const std::string& secret);
    // True also when there was nothing to remove.
    bool remove(const QString& account);

private:
    QString m_service;
};

}   // namespace Platform
