#pragma once

// The user's trash, as desktop file managers keep it, so that a trashed item can be restored.
// Promise: moveToTrash follows the freedesktop.org trash specification for the home trash:
// the item goes to <dataHome>/Trash/files/<name> beside <dataHome>/Trash/info/<name>.trashinfo
// (its absolute path percent-encoded, the deletion time in local time). The info file is created
// first and exclusively, so two trashings never take one name; a taken name becomes "name.2",
// "name.3", ... An item on another file system is copied (a regular file or a link only) and then
// removed. Throws std::filesystem::filesystem_error when the item cannot be trashed, and then
// leaves nothing of it in the trash.

#include <filesystem>

namespace Platform {

class Trash {
public:
    // The XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
    explicit Trash(std::filesystem::path dataHome);

    void moveToTrash(const std::filesystem::path& item) const;

private:
    std::filesystem::path m_trash;
};

}   // namespace Platform
