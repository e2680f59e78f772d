/*
 * Works out the server's address and key from the bundle information and the environment. Both
 * sources pass the same checks, so a blank or placeholder value counts as absent wherever it
 * stands, and a config results only when both parts are found.
 */
#include "Kit/Cloud/CloudConfig.h"

namespace {

// Trimmed, not empty and not a placeholder.
std::optional<QString> usable(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String(CloudConfig::placeholder)))
        return std::nullopt;
    return trimmed;
}

// Only an absolute http or https address with a host: anything else could never reach the service.
std::optional<QUrl> usableUrl(const std::optional<QString>& value)
{
    const std::optional<QString> text = usable(value);
    if (!text)
        return std::nullopt;
    // Strict parsing leaves a malformed address invalid instead of repairing it.
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // An address typed without a scheme, such as "example.com", parses as a relative path and is
    // refused here.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> infoText(const QVariantMap& info, const char* key)
{
    const auto it = info.find(QLatin1String(key));
    // The type is checked first because toString() would turn a number such as 5 into text.
    if (it == info.end() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QString> variable(const QProcessEnvironment& environment, const char* name)
{
    const QString key = QLatin1String(name);
    return environment.contains(key) ? std::optional(environment.value(key)) : std::nullopt;
}

}   // namespace

std::optional<CloudConfig> CloudConfig::current(const QProcessEnvironment& environment,
                                                const std::optional<QVariantMap>& info)
{
    return overridden(fromInfo(info), environment);
}

std::optional<CloudConfig> CloudConfig::fromInfo(const std::optional<QVariantMap>& info)
{
    if (!info)
        return std::nullopt;
    const std::optional<QUrl> url = usableUrl(infoText(*info, urlInfoKey));
    const std::optional<QString> key = usable(infoText(*info, keyInfoKey));
    // A single usable part is dropped here, so the environment cannot complete it later in
    // overridden().
    if (!url || !key)
        return std::nullopt;
    return CloudConfig{*url, *key};
}

std::optional<CloudConfig> CloudConfig::overridden(const std::optional<CloudConfig>& base,
                                                   const QProcessEnvironment& by)
{
    // The parts are chosen separately: an address from the environment can go with the key of the
    // base, and without a base the environment must give both.
    std::optional<QUrl> url = usableUrl(variable(by, urlVariable));
    std::optional<QString> key = usable(variable(by, keyVariable));
    if (!url && base)
        url = base->url;
    if (!key && base)
        key = base->key;
    if (!url || !key)
        return std::nullopt;
    return CloudConfig{*url, *key};
}
