#pragma once

// The program's bundle information: the keys and values of the information file that the build
// writes beside the program (server address and key, version, identifier).
// Promise: reads <directory>/tessiv-info.json once, when constructed; the directory defaults to the
// folder of the running program (through /proc/self/exe), where both the build tree and the
// installation put the file. A missing, unreadable or oversized file, or one that is not a single
// JSON object, gives no information (std::nullopt). Never throws; never writes.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {

class Bundle {
public:
    static constexpr const char* infoFileName = "tessiv-info.json";
    static constexpr const char* identifierKey = "CFBundleIdentifier";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* versionKey = "CFBundleVersion";
    // The address of the update feed; a build that names none never updates itself.
    static constexpr const char* updateFeedKey = "TessivUpdateFeedURL";

    explicit Bundle(const QString& directory = programDirectory());
    // Information given whole, as tests and embedders hold it.
    [[nodiscard]] static Bundle withInfo(std::optional<QVariantMap> info);

    // Every key of the file with its JSON value: texts as QString, numbers, booleans, lists and maps.
    [[nodiscard]] const std::optional<QVariantMap>& info() const { return m_info; }
    // The value under key when it is a text; none when it is absent or of another type.
    [[nodiscard]] std::optional<QString> text(const QString& key) const;

    // The folder of the running program; empty when it cannot be found.
    [[nodiscard]] static QString programDirectory();

private:
    std::optional<QVariantMap> m_info;
};

}   // namespace Platform
