#pragma once

// Moving the program's own file into an applications folder: where the folders are, where a
// program lies, which folder takes it, and the copy itself. Window-free; the offer is the
// application's.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

struct AppMove {
    struct Place {
        enum class Kind { diskImage, applications, elsewhere };
        Kind kind = Kind::elsewhere;
        std::filesystem::path volume;   // the read-only volume, for diskImage only

        [[nodiscard]] static Place diskImage(std::filesystem::path volume) { return {Kind::diskImage, std::move(volume)}; }
        [[nodiscard]] static Place applications() { return {Kind::applications, {}}; }
        [[nodiscard]] static Place elsewhere() { return {Kind::elsewhere, {}}; }
        friend bool operator==(const Place&, const Place&) = default;
    };
    using VolumeTest = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    // Gets the item already at the destination out of the way; throws when it cannot.
    using Trash = std::function<void(const std::filesystem::path&)>;

    // The user's ~/Applications, then the machine's /opt.
    [[nodiscard]] static std::vector<std::filesystem::path> applicationFolders(const std::filesystem::path& home);
    // The mount point of the file's file system when that is mounted read-only; none otherwise.
    [[nodiscard]] static std::optional<std::filesystem::path> readOnlyVolume(const std::filesystem::path& file);
    // Inside a folder (links resolved on both sides), else on a read-only volume, else elsewhere.
    [[nodiscard]] static Place place(const std::filesystem::path& program, const std::vector<std::filesystem::path>& applicationFolders,
                                     const VolumeTest& readOnlyVolume = &AppMove::readOnlyVolume);
    // The first folder that exists, or can be made, and is writable.
    [[nodiscard]] static std::optional<std::filesystem::path> destinationFolder(const std::vector<std::filesystem::path>& among);
    // Copies the file into the folder under its own name and answers the copy's path. The copy is
    // made under a temporary name beside it and renamed into place only when complete, after
    // `trash` took any earlier item there, so a failure leaves the folder as it was (bar what
    // was trashed) and no partial copy behind. Throws std::filesystem::filesystem_error, or
    // what `trash` threw.
    static std::filesystem::path copy(const std::filesystem::path& source, const std::filesystem::path& into, const Trash& trash);
};
