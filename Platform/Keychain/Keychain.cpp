#include "Platform/Keychain/Keychain.h"

#include <libsecret/secret.h>

#include <utility>

namespace Platform {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema itemSchema = {
        "com.halvane.tessiv.Secret",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &itemSchema;
}

// Whether a call left no error; clears it.
bool succeeded(GError* error)
{
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

}   // namespace

Keychain::Keychain(QString service)
    : m_service(std::move(service))
{
}

bool Keychain::isAvailable() const
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service)
        g_object_unref(service);
    return succeeded(error) && service;
}

std::optional<std::string> Keychain::read(const QString& account) const
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.constData(), "account",
                                                name.constData(), nullptr);
    if (!succeeded(error) || !secret)
        return std::nullopt;
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

bool Keychain::write(const QString& account, const std::string& secret)
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    const QByteArray label = m_service.toUtf8() + " (" + name + ")";
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.c_str(), nullptr,
                                   &error, "service", service.constData(), "account", name.constData(), nullptr);
    return succeeded(error) && stored;
}

bool Keychain::remove(const QString& account)
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.constData(), "account", name.constData(),
                               nullptr);
    return succeeded(error);
}

}   // namespace Platform
