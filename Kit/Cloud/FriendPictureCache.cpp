/*
 * Keeps friends' pictures on disk as root/account/owner/pet-hash.png, where the hash stands for
 * the picture's version. Storing, reading and unstoring all derive that name through file(), so a
 * changed version simply misses. The two keep() methods prune whatever no longer belongs to a
 * current friend or pet. Apart from the root path there is no state in memory, and file system
 * errors count as nothing cached.
 */
#include "Kit/Cloud/FriendPictureCache.h"

#include "Kit/Cloud/FriendPicture.h"
#include "Kit/JsonRecord.h"
#include "Kit/Pet/LibraryFiles.h"
#include "Platform/Files/Files.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QCryptographicHash>

#include <system_error>

namespace {

// Length of a UUID's text with its hyphens. File names begin with the pet's UUID, so this many
// characters identify the pet whatever the version.
constexpr int uuidLength = 36;

// The first 8 bytes of the version's SHA-256, as 16 lower-case hexadecimal digits.
QString versionHash(const QString& version)
{
    // Hashing turns a version of any length and content into a fixed name part that cannot hold a
    // path separator.
    return QString::fromLatin1(QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256).left(8).toHex());
}

// Entries of a folder; an unreadable folder has none.
std::vector<std::filesystem::path> entries(const std::filesystem::path& folder)
{
    // The entries are collected before the caller deletes any, so no folder changes while it is
    // being iterated. An error midway ends the list with what was found so far.
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.push_back(it->path());
    return found;
}

void removeAll(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}   // namespace

FriendPictureCache FriendPictureCache::standard(const Platform::StandardFolders& folders, const QString& bundleIdentifier)
{
    // The identifier comes from a file beside the program; it only ever names one folder.
    const bool usable = !bundleIdentifier.isEmpty() && !bundleIdentifier.contains(u'/') && bundleIdentifier != u"."
        && bundleIdentifier != u"..";
    const QString name = usable ? bundleIdentifier : QStringLiteral("Tessiv");
    return FriendPictureCache(folders.caches() / Platform::Files::toPath(name) / "FriendPictures");
}

std::optional<std::pair<Uuid, Uuid>> FriendPictureCache::parse(const QString& path)
{
    // Empty parts are kept so that a doubled or leading slash yields more than two pieces and is
    // refused. The accepted form is owner/pet.png, with the extension in any case.
    const QStringList pieces = path.split(u'/', Qt::KeepEmptyParts);
    if (pieces.size() != 2 || !pieces[1].toLower().endsWith(u".png"))
        return std::nullopt;
    const std::optional<Uuid> owner = Uuid::parse(pieces[0]);
    const std::optional<Uuid> pet = Uuid::parse(pieces[1].chopped(4));
    if (!owner || !pet)
        return std::nullopt;
    return std::pair(*owner, *pet);
}

std::optional<QByteArray> FriendPictureCache::png(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    return LibraryFiles::pngData(image);
}

std::optional<std::filesystem::path> FriendPictureCache::file(const Uuid& account, const QString& path,
                                                             const QString& version) const
{
    const std::optional<std::pair<Uuid, Uuid>> parsed = parse(path);
    if (!parsed || version.isEmpty())
        return std::nullopt;
    // The name is built from the parsed UUIDs and not from the path's own text, so paths that
    // differ only in letter case share one file.
    const std::string name = parsed->second.lowerString() + "-" + versionHash(version).toStdString() + ".png";
    return m_root / account.lowerString() / parsed->first.lowerString() / name;
}

std::optional<QImage> FriendPictureCache::image(const Uuid& account, const QString& path, const QString& version) const
{
    const std::optional<std::filesystem::path> cached = file(account, path, version);
    if (!cached)
        return std::nullopt;
    // Cached bytes are read up to the size limit and pass the same PNG check as any other picture,
    // so a damaged file reads as not cached.
    const std::optional<std::string> bytes = Platform::Files::readRegular(*cached, std::size_t(FriendPicture::maxBytes));
    if (!bytes)
        return std::nullopt;
    return FriendPicture::image(QByteArrayView(bytes->data(), qsizetype(bytes->size())), FriendPicture::thumbnailSide);
}

void FriendPictureCache::store(const QImage& image, const Uuid& account, const QString& path, const QString& version) const
{
    const std::optional<std::filesystem::path> target = file(account, path, version);
    if (!target)
        return;
    // Encoding comes before any change on disk, so a null image leaves the older versions in
    // place.
    const std::optional<QByteArray> data = png(image);
    if (!data)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(target->parent_path(), ignored);
    const std::string name = target->filename().string();
    const std::string pet = name.substr(0, uuidLength);
    // Removes the pet's other versions, so that one file per pet remains. The exact target name is
    // spared and is replaced by the write below.
    for (const std::filesystem::path& entry : entries(target->parent_path())) {
        const std::string other = entry.filename().string();
        if (other.starts_with(pet) && other != name)
            removeAll(entry);
    }
    try {
        JsonRecord::writeBytes(*target, std::string_view(data->constData(), std::size_t(data->size())));
    } catch (const std::exception&) {
        // Not cached: the picture is downloaded again next time.
    }
}

void FriendPictureCache::unstore(const Uuid& account, const QString& path, const QString& version) const
{
    const std::optional<std::filesystem::path> stored = file(account, path, version);
    if (!stored)
        return;
    std::error_code ignored;
    std::filesystem::remove(*stored, ignored);
    // remove() leaves a folder that still holds anything.
    std::filesystem::remove(stored->parent_path(), ignored);
    // The order matters: the account's folder can be empty only once the friend's folder is gone.
    std::filesystem::remove(stored->parent_path().parent_path(), ignored);
}

void FriendPictureCache::keep(const std::set<Uuid>& friends, const Uuid& account) const
{
    std::set<std::string> kept;
    for (const Uuid& id : friends)
        kept.insert(id.lowerString());
    // Folder names are compared as lower-case text, the form file() writes. An empty set of
    // friends clears everything under the account.
    for (const std::filesystem::path& entry : entries(m_root / account.lowerString())) {
        if (!kept.contains(entry.filename().string()))
            removeAll(entry);
    }
}

void FriendPictureCache::keep(const std::vector<QString>& paths, const Uuid& friendID, const Uuid& account) const
{
    std::set<std::string> kept;
    for (const QString& path : paths) {
        // Paths that do not parse or that belong to another owner keep nothing alive.
        if (const auto parsed = parse(path); parsed && parsed->first == friendID)
            kept.insert(parsed->second.lowerString());
    }
    for (const std::filesystem::path& entry : entries(m_root / account.lowerString() / friendID.lowerString())) {
        // Only the pet's part of the name is compared, so a kept pet retains its file whatever its
        // version. A shorter name is compared whole and removed.
        if (!kept.contains(entry.filename().string().substr(0, uuidLength)))
            removeAll(entry);
    }
}

void FriendPictureCache::remove(const Uuid& account) const
{
    // Each account has its own folder under the root, so the pictures of other accounts stay.
    removeAll(m_root / account.lowerString());
}
