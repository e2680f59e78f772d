#pragma once

// Calls into the mock services that scripts/test-services puts on the private buses.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariantList>

namespace MockBus {

inline bool call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                 const QString& method, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// Whether the service on the bus is a mock (so the test may change its state), not a real one.
inline bool isMock(const QDBusConnection& bus, const QString& service, const QString& path)
{
    return call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls"));
}

inline constexpr const char* missing = "needs the mock services of scripts/test-services (run the tests through scripts/test)";

}   // namespace MockBus
