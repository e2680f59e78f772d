#pragma once

// A library folder for one kind of record: the pet library with "pet.json", the hand library with
// "hand.json". Records are written pretty-printed with sorted keys and atomically.

#include "Kit/Pet/LibraryFiles.h"
#include "Kit/Pet/LibraryItem.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

template <LibraryItem Item>
class LibraryFolder : public LibraryFiles {
public:
    using LibraryFiles::LibraryFiles;

    // Replaces the item's record; the file system's error when its folder is missing.
    void write(const Item& item) const { writeRecord(item.id, item.toJson()); }
    // Stores a new item's picture and record, then the extra file when one is given;
    // LibraryError::encode when the picture cannot be encoded. A failed add leaves no new folder
    // behind.
    void add(const Item& item, const QImage& image, const ExtraFile& extra = {}) const
    {
        addFiles(item.id, image, item.toJson(), extra);
    }

    // The item's record as it is on disk now, when it decodes and names its own folder.
    [[nodiscard]] std::optional<Item> read(const Uuid& id) const
    {
        const std::optional<nlohmann::json> json = record(id);
        std::optional<Item> item = json ? Item::fromJson(*json) : std::nullopt;
        if (item && Uuid(item->id) != id)
            return std::nullopt;
        return item;
    }

    // Every complete item whose record decodes and names its own folder, oldest first; items with
    // the same date keep the order of the listing. Never fails.
    [[nodiscard]] std::vector<Item> load() const
    {
        std::vector<Item> items;
        for (const auto& [folderId, record] : records()) {
            std::optional<Item> item = Item::fromJson(record);
            if (item && Uuid(item->id) == folderId)
                items.push_back(std::move(*item));
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.created < b.created; });
        return items;
    }

    // Sets the name trimmed of white space and line breaks, keeping the old one when nothing is
    // left, and writes the record, also when the name did not change.
    void rename(Item item, const QString& name) const
    {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            item.name = trimmed;
        write(item);
    }
};
