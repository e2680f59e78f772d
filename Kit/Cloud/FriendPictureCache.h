#pragma once

// Decoded pictures of friends' pets and leaderboard avatars on disk, per signed-in account, so
// that a picture whose version has not changed is not downloaded again. Keys are a picture's
// storage path ("<owner>/<pet>.png") and its version text. Layout under the root, UUIDs in lower
// case: <account>/<owner>/<pet>-<16 hex digits of the version's SHA-256>.png. Reads go through
// the picture check, so damaged or foreign files are simply not there. No operation reports a
// failure, and none holds state beyond the root: safe on any thread.

#include "Kit/Uuid.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Platform {
class StandardFolders;
}

class FriendPictureCache {
public:
    explicit FriendPictureCache(std::filesystem::path root) : m_root(std::move(root)) {}

    // <caches>/<bundle identifier, "Tessiv" when it has none>/FriendPictures; nothing is created.
    [[nodiscard]] static FriendPictureCache standard(const Platform::StandardFolders& folders,
                                                     const QString& bundleIdentifier);
    // The owner and pet of a storage path: two UUIDs around one "/", ending ".png" in any case.
    [[nodiscard]] static std::optional<std::pair<Uuid, Uuid>> parse(const QString& path);
    [[nodiscard]] static std::optional<QByteArray> png(const QImage& image);

    [[nodiscard]] const std::filesystem::path& root() const { return m_root; }
    // None when the path does not parse or the version is empty.
    [[nodiscard]] std::optional<std::filesystem::path> file(const Uuid& account, const QString& path,
                                                            const QString& version) const;
    // The cached picture, checked and decoded at the thumbnail size.
    [[nodiscard]] std::optional<QImage> image(const Uuid& account, const QString& path, const QString& version) const;
    // Replaces every other cached version of the same pet.
    void store(const QImage& image, const Uuid& account, const QString& path, const QString& version) const;
    // Takes a stored picture back: deletes its file, then the owner's and the account's folders
    // when that leaves them empty.
    void unstore(const Uuid& account, const QString& path, const QString& version) const;
    // Deletes everything in the account's folder but the friends' folders.
    void keep(const std::set<Uuid>& friends, const Uuid& account) const;
    // Deletes the friend's cached pictures of pets that are not on the list.
    void keep(const std::vector<QString>& paths, const Uuid& friendID, const Uuid& account) const;
    void remove(const Uuid& account) const;

private:
    std::filesystem::path m_root;
};
