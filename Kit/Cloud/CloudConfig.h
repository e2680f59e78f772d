#pragma once

// Where the hosted service is: its address and its publishable key (the public client key, sent
// with every request). A build carries the pair in its bundle information; an environment variable
// overrides either part. No complete pair means the build knows no server.

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

struct CloudConfig {
    static constexpr const char* urlVariable = "TESSIV_SUPABASE_URL";
    static constexpr const char* keyVariable = "TESSIV_SUPABASE_KEY";
    static constexpr const char* urlInfoKey = "SupabaseURL";
    static constexpr const char* keyInfoKey = "SupabaseKey";
    // A bundle value beginning with it was never configured.
    static constexpr const char* placeholder = "REPLACE_ME";

    QUrl url;
    QString key;   // trimmed

    // overridden(fromInfo(info), environment).
    [[nodiscard]] static std::optional<CloudConfig> current(const QProcessEnvironment& environment,
                                                            const std::optional<QVariantMap>& info);
    // Only a complete pair of usable values; a value that is not text counts as absent.
    [[nodiscard]] static std::optional<CloudConfig> fromInfo(const std::optional<QVariantMap>& info);
    // Each part from its environment variable where that is usable, else from the base.
    [[nodiscard]] static std::optional<CloudConfig> overridden(const std::optional<CloudConfig>& base,
                                                               const QProcessEnvironment& by);

    friend bool operator==(const CloudConfig&, const CloudConfig&) = default;
};
