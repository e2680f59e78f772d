#pragma once

// The Secret Service stand-in of tests/mocks/secrets.py, on the private session bus that
// tests/mocks/with-secrets-stand-in gives the test program (its main starts the program again
// through that script).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <cstdlib>
#include <cstring>

namespace SecretsStandIn {

inline bool isReady()
{
    const char* state = std::getenv("TESSIV_SECRETS_STAND_IN");
    return state && std::strcmp(state, "ready") == 0;
}

inline constexpr const char* missing = "the Secret Service stand-in did not start (needs dbus-daemon and python3-dbusmock)";

inline QDBusMessage call(const QString& method, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.StandIn"), method);
    message.setArguments(args);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
}

// store: "ok", "never", "slow" or "fail"; read: "ok" or "never" (see secrets.py).
inline bool setBehaviour(const QString& store, const QString& read = QStringLiteral("ok"))
{
    return call(QStringLiteral("SetBehaviour"), {store, read}).type() == QDBusMessage::ReplyMessage;
}

// How many stores the stand-in was asked for.
inline int stores()
{
    const QDBusMessage reply = call(QStringLiteral("Stores"));
    return reply.arguments().isEmpty() ? -1 : reply.arguments().first().toInt();
}

// What the stand-in holds for a keychain item; empty for nothing.
inline QString secret(const QString& service, const QString& account)
{
    const QDBusMessage reply = call(QStringLiteral("Secret"), {service, account});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

}   // namespace SecretsStandIn
