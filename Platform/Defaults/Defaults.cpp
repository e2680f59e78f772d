#include "Platform/Defaults/Defaults.h"

#include "Platform/Files/Files.h"

#include <QDir>
#include <QMutexLocker>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace Platform {

namespace {

using nlohmann::json;

// A settings file is small; anything larger is not ours and must not exhaust memory.
constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;
// Far deeper than anything this program writes (each list or map level is two levels of JSON), and
// shallow enough that decoding, which recurses, cannot exhaust the stack.
constexpr int maxNesting = 256;

// The one spelling of every value kind: integers, doubles and flags stay apart, and lists and
// maps hold only values of these kinds.
std::optional<QVariant> canonical(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional(QVariant(d)) : std::nullopt;
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& item : value.toList()) {
            const std::optional<QVariant> c = canonical(item);
            if (!c)
                return std::nullopt;
            out.append(*c);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            const std::optional<QVariant> c = canonical(it.value());
            if (!c)
                return std::nullopt;
            out.insert(it.key(), *c);
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Each value is a one-key object naming its kind, so that data, texts, integers and doubles
// survive the round trip through JSON.
json encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {{"bool", value.toBool()}};
    case QMetaType::LongLong:
        return {{"integer", value.toLongLong()}};
    case QMetaType::Double:
        return {{"real", value.toDouble()}};
    case QMetaType::QString:
        return {{"string", utf8(value.toString())}};
    case QMetaType::QByteArray:
        return {{"data", value.toByteArray().toBase64().toStdString()}};
    case QMetaType::QVariantList: {
        json items = json::array();
        for (const QVariant& item : value.toList())
            items.push_back(encode(item));
        return {{"array", items}};
    }
    default: {
        json entries = json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            entries[utf8(it.key())] = encode(it.value());
        return {{"dict", entries}};
    }
    }
}

std::optional<QVariantMap> decodeMap(const json& entries);

std::optional<QVariant> decode(const json& tagged)
{
    if (!tagged.is_object() || tagged.size() != 1)
        return std::nullopt;
    const auto entry = tagged.begin();
    const std::string& kind = entry.key();
    const json& v = entry.value();
    if (kind == "bool" && v.is_boolean())
        return QVariant(v.get<bool>());
    if (kind == "integer" && v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(static_cast<qint64>(v.get<std::int64_t>()));
    }
    if (kind == "real" && v.is_number() && std::isfinite(v.get<double>()))
        return QVariant(v.get<double>());
    if (kind == "string" && v.is_string())
        return QVariant(QString::fromStdString(v.get<std::string>()));
    if (kind == "data" && v.is_string()) {
        const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        return result ? std::optional(QVariant(*result)) : std::nullopt;
    }
    if (kind == "array" && v.is_array()) {
        QVariantList items;
        for (const json& item : v) {
            const std::optional<QVariant> d = decode(item);
            if (!d)
                return std::nullopt;
            items.append(*d);
        }
        return QVariant(items);
    }
    if (kind == "dict" && v.is_object()) {
        const std::optional<QVariantMap> map = decodeMap(v);
        if (!map)
            return std::nullopt;
        return QVariant(*map);
    }
    return std::nullopt;
}

std::optional<QVariantMap> decodeMap(const json& entries)
{
    QVariantMap map;
    for (const auto& [key, tagged] : entries.items()) {
        const std::optional<QVariant> d = decode(tagged);
        if (!d)
            return std::nullopt;
        map.insert(QString::fromStdString(key), *d);
    }
    return map;
}

// Compared by kind and value all the way down: QVariant's equality calls 1, true and "1" equal,
// inside lists and maps too.
bool holds(const QVariantMap& map, const QString& key, const QVariant& value)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && encode(*it) == encode(value);
}

// A domain names a file inside the folder and nothing else.
std::optional<QString> domainFile(const QString& folder, const QString& domain)
{
    if (domain.isEmpty() || domain.startsWith(u'.') || domain.contains(u'/') || domain.contains(QChar(0)))
        return std::nullopt;
    return QDir(folder).filePath(domain + QStringLiteral(".json"));
}

// Whether the JSON text nests lists and objects deeper than `limit`; strings are skipped, so a
// bracket inside one does not count.
bool nestsDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The whole file as it is written; unknown entries are our own dump of what was read.
std::string fileText(const QVariantMap& values, const Defaults::Unknown& unknown)
{
    json entries = json::object();
    for (auto it = unknown.begin(); it != unknown.end(); ++it)
        entries[utf8(it.key())] = json::parse(it.value().toStdString());
    for (auto it = values.begin(); it != values.end(); ++it)
        entries[utf8(it.key())] = encode(it.value());
    return entries.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

struct DomainFile {
    QVariantMap values;
    Defaults::Unknown unknown;
};

// The top level of a domain file. An entry that is not one of our values is kept aside as it was
// written, so one bad entry does not cost the others and a later save writes it back unchanged.
std::optional<DomainFile> readDomain(const QString& path)
{
    const std::optional<std::string> bytes = Files::readRegular(Files::toPath(path), maxFileBytes);
    if (!bytes || nestsDeeperThan(*bytes, maxNesting))
        return std::nullopt;
    const json parsed = json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    DomainFile domain;
    for (const auto& [key, tagged] : parsed.items()) {
        if (const std::optional<QVariant> d = decode(tagged))
            domain.values.insert(QString::fromStdString(key), *d);
        else
            domain.unknown.insert(QString::fromStdString(key), QByteArray::fromStdString(tagged.dump()));
    }
    return domain;
}

// Moves an unreadable domain file out of the way under a name that no earlier one holds; false
// when it stays where it is.
bool setAside(const QString& path)
{
    for (int n = 1; n < 1000; ++n) {
        const QString aside = path + QStringLiteral(".unreadable") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (!QFileInfo::exists(aside))
            return QFile::rename(path, aside);
    }
    return false;
}

}   // namespace

QString Defaults::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

Defaults::Defaults(QString domain, QString folder, QObject* parent)
    : QObject(parent), m_domain(std::move(domain)), m_folder(std::move(folder))
{
    const std::optional<QString> path = domainFile(m_folder, m_domain);
    if (!path)
        return;
    if (std::optional<DomainFile> file = readDomain(*path)) {
        m_values = std::move(file->values);
        m_unknown = std::move(file->unknown);
    } else if (QFileInfo::exists(*path)) {
        m_saveBlocked = !setAside(*path);
    }
}

Defaults::~Defaults() = default;

void Defaults::registerDefaults(const QVariantMap& defaults)
{
    bool registered = false;
    {
        const QMutexLocker lock(&m_mutex);
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            const std::optional<QVariant> c = canonical(it.value());
            if (!c || holds(m_registered, it.key(), *c))
                continue;
            m_registered.insert(it.key(), *c);
            registered = true;
        }
    }
    if (registered)
        Q_EMIT changed();
}

void Defaults::setVolatileDomain(const QVariantMap& values)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_volatile.clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            if (const std::optional<QVariant> c = canonical(it.value()))
                m_volatile.insert(it.key(), *c);
    }
    Q_EMIT changed();
}

namespace {

// The key as a QString for the maps' lookups. A short Latin-1 key (every key the program names)
// is widened into the caller's buffer and borrowed, so that reads ten times a second allocate
// nothing; the buffer must outlive the result.
QString borrowedKey(QAnyStringView key, std::array<QChar, 64>& buffer)
{
    return key.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            if (view.size() <= qsizetype(buffer.size())) {
                for (qsizetype i = 0; i < view.size(); ++i)
                    buffer[std::size_t(i)] = view.at(i);
                return QString::fromRawData(buffer.data(), view.size());
            }
        }
        return key.toString();
    });
}

}   // namespace

std::optional<QVariant> Defaults::lookup(QAnyStringView key) const
{
    std::array<QChar, 64> buffer;
    const QString k = borrowedKey(key, buffer);
    const QMutexLocker lock(&m_mutex);
    if (const auto it = m_volatile.constFind(k); it != m_volatile.constEnd())
        return *it;
    if (const auto it = m_values.constFind(k); it != m_values.constEnd())
        return *it;
    if (const auto it = m_registered.constFind(k); it != m_registered.constEnd())
        return *it;
    return std::nullopt;
}

bool Defaults::boolean(QAnyStringView key) const
{
    const std::optional<QVariant> v = lookup(key);
    return v && v->typeId() == QMetaType::Bool && v->toBool();
}

qint64 Defaults::integer(QAnyStringView key) const
{
    const std::optional<QVariant> v = lookup(key);
    if (!v)
        return 0;
    if (v->typeId() == QMetaType::LongLong)
        return v->toLongLong();
    if (v->typeId() == QMetaType::Double) {
        const double d = std::trunc(v->toDouble());
        // Outside the range of qint64 a cast would be undefined.
        if (d >= -9.2e18 && d <= 9.2e18)
            return static_cast<qint64>(d);
    }
    return 0;
}

double Defaults::number(QAnyStringView key) const
{
    const std::optional<QVariant> v = lookup(key);
    if (v && (v->typeId() == QMetaType::Double || v->typeId() == QMetaType::LongLong))
        return v->toDouble();
    return 0;
}

std::optional<QString> Defaults::string(QAnyStringView key) const
{
    const std::optional<QVariant> v = lookup(key);
    if (v && v->typeId() == QMetaType::QString)
        return v->toString();
    return std::nullopt;
}

std::optional<QByteArray> Defaults::data(QAnyStringView key) const
{
    const std::optional<QVariant> v = lookup(key);
    if (v && v->typeId() == QMetaType::QByteArray)
        return v->toByteArray();
    return std::nullopt;
}

std::optional<QVariant> Defaults::object(QAnyStringView key) const
{
    return lookup(key);
}

bool Defaults::contains(QAnyStringView key) const
{
    const QString k = key.toString();
    const QMutexLocker lock(&m_mutex);
    return m_values.contains(k);
}

bool Defaults::setBoolean(QAnyStringView key, bool value)
{
    return store(key.toString(), QVariant(value));
}

bool Defaults::setInteger(QAnyStringView key, qint64 value)
{
    return store(key.toString(), QVariant(value));
}

bool Defaults::setNumber(QAnyStringView key, double value)
{
    return std::isfinite(value) && store(key.toString(), QVariant(value));
}

bool Defaults::setString(QAnyStringView key, const QString& value)
{
    return store(key.toString(), QVariant(value));
}

bool Defaults::setData(QAnyStringView key, const QByteArray& value)
{
    return store(key.toString(), QVariant(value));
}

bool Defaults::setObject(QAnyStringView key, const QVariant& value)
{
    std::optional<QVariant> c = canonical(value);
    if (!c)
        return false;
    return store(key.toString(), std::move(c));
}

void Defaults::remove(QAnyStringView key)
{
    (void)store(key.toString(), std::nullopt);
}

bool Defaults::store(const QString& key, std::optional<QVariant> value)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (value ? holds(m_values, key, *value) : !m_values.contains(key) && !m_unknown.contains(key))
            return true;
        QVariantMap values = m_values;
        Unknown unknown = m_unknown;
        unknown.remove(key);
        if (value)
            values.insert(key, *value);
        else
            values.remove(key);
        std::optional<std::string> text;
        if (domainFile(m_folder, m_domain)) {
            text = fileText(values, unknown);
            // A file the next start could not read would cost every setting it holds.
            if (text->size() > maxFileBytes || nestsDeeperThan(*text, maxNesting))
                return false;
        }
        m_values = std::move(values);
        m_unknown = std::move(unknown);
        if (text)
            save(*text);
    }
    Q_EMIT changed();
    return true;
}

// Called with the mutex held, so that two threads' saves cannot interleave.
void Defaults::save(const std::string& text) const
{
    const std::optional<QString> path = domainFile(m_folder, m_domain);
    if (!path || m_saveBlocked || !QDir().mkpath(m_folder))
        return;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

std::optional<QVariantMap> Defaults::persistentDomain(const QString& name) const
{
    if (name == m_domain) {
        const QMutexLocker lock(&m_mutex);
        return m_values;
    }
    const std::optional<QString> path = domainFile(m_folder, name);
    if (const std::optional<DomainFile> file = path ? readDomain(*path) : std::nullopt)
        return file->values;
    return std::nullopt;
}

}   // namespace Platform
