#pragma once

// The layout of a library folder on disk, whatever record it keeps: one folder per item named by
// the item's UUID in upper case, holding "image.png" and the JSON record. Every operation goes to
// the disk; nothing is cached. An item folder must be a real folder: one that is a link is neither
// listed nor read, and nothing is written through it.

#include "Kit/Uuid.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LibraryFiles {
public:
    // `metadata` is the record's file name inside each item folder.
    LibraryFiles(std::filesystem::path directory, std::string metadata);

    // The folder the variable names when it is set and not empty (a relative path against the
    // current folder), else <application support>/Tessiv/<name>. Creates nothing.
    [[nodiscard]] static std::filesystem::path defaultDirectory(std::string_view name, std::string_view overrideVariable,
                                                                const Platform::StandardFolders& folders);
    // Nothing when the picture cannot be encoded.
    [[nodiscard]] static std::optional<QByteArray> pngData(const QImage& image);

    [[nodiscard]] const std::filesystem::path& directory() const { return m_directory; }
    [[nodiscard]] const std::string& metadata() const { return m_metadata; }
    [[nodiscard]] std::filesystem::path folder(const Uuid& id) const;
    [[nodiscard]] std::filesystem::path imagePath(const Uuid& id) const;
    [[nodiscard]] std::filesystem::path recordPath(const Uuid& id) const;

    // The decoded picture, in any format the image reader knows; nothing when missing or unreadable.
    [[nodiscard]] std::optional<QImage> image(const Uuid& id) const;
    // Removes the item's folder with everything in it; LibraryError::notFound when there is none.
    void remove(const Uuid& id) const;
    // Replaces an existing item's picture atomically; LibraryError::encode when it cannot be
    // encoded, the file system's error when the item folder is missing or a link.
    void writeImage(const Uuid& id, const QImage& image) const;

    // Writes a file of an item's own beside its picture and record, given the item folder.
    using ExtraFile = std::function<void(const std::filesystem::path& folder)>;

protected:
    // Replaces the record atomically; the item folder must exist already and not be a link.
    void writeRecord(const Uuid& id, const nlohmann::json& record) const;
    // Encodes the picture first, then creates the item folder (and the library folder) and writes
    // the picture, the record and then any extra file. When a step fails, a folder this call
    // created is removed again.
    void addFiles(const Uuid& id, const QImage& image, const nlohmann::json& record, const ExtraFile& extra) const;
    // The parsed record of one item, or nothing when its folder is not a real folder or the record
    // is missing or unreadable.
    [[nodiscard]] std::optional<nlohmann::json> record(const Uuid& id) const;
    // The parsed record of every complete item folder, in the order of the listing: the folder's
    // name is exactly the upper-case text of a UUID, and "image.png" and a readable record are in
    // it. Anything else is skipped and left alone; a folder that cannot be listed lists nothing.
    [[nodiscard]] std::vector<std::pair<Uuid, nlohmann::json>> records() const;

private:
    // Throws the file system's error unless the item folder is a folder of its own.
    void requireRealFolder(const Uuid& id) const;
    void writePng(const Uuid& id, const QByteArray& png) const;

    std::filesystem::path m_directory;
    std::string m_metadata;
};
