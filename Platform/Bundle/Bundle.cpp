/*
 * Loads the program's information file into a map once, at construction, and answers lookups from
 * that map. Every way the load can fail ends in the same empty optional, so callers see no
 * difference between a missing and a malformed file.
 */
#include "Platform/Bundle/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Platform {

namespace {

// The file holds a handful of keys; anything this large is not ours.
constexpr qint64 maxInfoBytes = 1024 * 1024;

std::optional<QVariantMap> readInfo(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > maxInfoBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    // The read is bounded too, since the file may have grown after its size was checked.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maxInfoBytes + 1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

}   // namespace

// An empty directory must not reach QDir, which would take it for the current working directory.
Bundle::Bundle(const QString& directory)
    : m_info(directory.isEmpty() ? std::nullopt : readInfo(QDir(directory).filePath(QLatin1String(infoFileName))))
{
}

Bundle Bundle::withInfo(std::optional<QVariantMap> info)
{
    // The empty directory skips reading the disk.
    Bundle bundle{QString()};
    bundle.m_info = std::move(info);
    return bundle;
}

std::optional<QString> Bundle::text(const QString& key) const
{
    if (!m_info)
        return std::nullopt;
    const auto it = m_info->find(key);
    // The type is checked first because toString() would turn a number such as 3 into "3".
    if (it == m_info->end() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

QString Bundle::programDirectory()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

}   // namespace Platform
