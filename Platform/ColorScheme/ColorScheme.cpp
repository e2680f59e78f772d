/*
 * Keeps the desktop's dark or light preference current over D-Bus. The constructor subscribes to
 * the portal's change signal and then asks once, blocking, for the present value. Both answers
 * pass through preferenceOf(), which strips the variant wrapping. Later signals reach set()
 * through the listener, and it announces only real changes.
 */
#include "Platform/ColorScheme/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <functional>

namespace Platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString space = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");
constexpr int timeoutMs = 1000;

// Read answers the value wrapped in a variant once more than the signal does; unwrap all.
QVariant unwrapped(QVariant value)
{
    // A value wrapped twice takes two turns; one that is not a QDBusVariant passes through
    // untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// 1 asks for dark, 2 for light, 0 (or anything else) states no preference.
std::optional<ColorScheme::Preference> preferenceOf(const QVariant& value)
{
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    if (ok && scheme == 1)
        return ColorScheme::Preference::dark;
    if (ok && scheme == 2)
        return ColorScheme::Preference::light;
    return std::nullopt;
}

// Receives the portal's signal: a slot taking the whole message, a D-Bus type the header keeps to itself.
class SettingListener : public QObject {
    Q_OBJECT
public:
    // The scheme is the parent and deletes the listener with itself, so the `this` captured in
    // `set` stays valid for as long as the slot can run.
    SettingListener(ColorScheme* scheme, std::function<void(std::optional<ColorScheme::Preference>)> set)
        : QObject(scheme), m_set(std::move(set))
    {
    }

public Q_SLOTS:
    // The signal carries namespace, key and value and arrives for other settings too, so both
    // names are compared before the value is used.
    void settingChanged(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        if (args.size() == 3 && args[0].toString() == space && args[1].toString() == key)
            m_set(preferenceOf(args[2]));
    }

private:
    std::function<void(std::optional<ColorScheme::Preference>)> m_set;
};

}   // namespace

// Subscribing before reading leaves no gap in which a change could be missed. The value read is
// assigned without a signal, since nothing can be connected to this object yet; an error reply or
// a timeout leaves it std::nullopt.
ColorScheme::ColorScheme(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* listener = new SettingListener(this, [this](std::optional<Preference> p) { set(p); });
    bus.connect(service, path, settings, QStringLiteral("SettingChanged"), listener, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, settings, QStringLiteral("Read"));
    read << space << key;
    const QDBusMessage reply = bus.call(read, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_preference = preferenceOf(reply.arguments().constFirst());
}

// Going back to no preference counts as a change too. The member is updated before the signal, so
// a slot calling preference() sees the new value.
void ColorScheme::set(std::optional<Preference> preference)
{
    if (m_preference == preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}

}   // namespace Platform

#include "ColorScheme.moc"
