/*
 * Finds where the program's file lies and copies it into an applications folder. place() compares
 * resolved paths and asks the volume test only when no folder matched; destinationFolder() picks
 * the folder, creating it if need be, that copy() can then write into. The lookups answer trouble
 * with no result or the next candidate, whereas copy() throws.
 */
#include "Kit/AppMove.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<fs::path> AppMove::applicationFolders(const fs::path& home)
{
    return {home / "Applications", fs::path("/opt")};
}

std::optional<fs::path> AppMove::readOnlyVolume(const fs::path& file)
{
    struct statvfs volume {};
    if (::statvfs(file.c_str(), &volume) != 0 || !(volume.f_flag & ST_RDONLY))
        return std::nullopt;
    // The mount point is the last folder upwards on the same device.
    std::error_code error;
    fs::path at = fs::canonical(file, error);
    struct stat here {};
    if (error || ::stat(at.c_str(), &here) != 0)
        return std::nullopt;
    // With a volume mounted at /media/disc, /media/disc/bin/app climbs to /media/disc and stops
    // there, because /media is on another device.
    while (at.has_relative_path()) {
        const fs::path parent = at.parent_path();
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        at = parent;
    }
    return at;
}

AppMove::Place AppMove::place(const fs::path& program, const std::vector<fs::path>& applicationFolders, const VolumeTest& readOnlyVolume)
{
    std::error_code error;
    const std::string path = fs::weakly_canonical(program, error).string();
    for (const fs::path& folder : applicationFolders) {
        std::error_code folderError;
        std::string prefix = fs::weakly_canonical(folder, folderError).string();
        if (folderError || prefix.empty())
            continue;
        // Without the closing slash, /opt would also match /optional/app.
        if (prefix.back() != '/')
            prefix += '/';
        if (!error && path.starts_with(prefix))
            return Place::applications();
    }
    if (readOnlyVolume)
        if (auto volume = readOnlyVolume(program))
            return Place::diskImage(std::move(*volume));
    return Place::elsewhere();
}

std::optional<fs::path> AppMove::destinationFolder(const std::vector<fs::path>& among)
{
    for (const fs::path& folder : among) {
        std::error_code error;
        // symlink_status() looks at the link itself, so a dangling link counts as present and no
        // folder is created through it. A failed creation is caught by the access test below.
        if (!fs::exists(fs::symlink_status(folder, error)))
            fs::create_directories(folder, error);
        if (::access(folder.c_str(), W_OK | X_OK) == 0 && fs::is_directory(folder, error))
            return folder;
    }
    return std::nullopt;
}

fs::path AppMove::copy(const fs::path& source, const fs::path& into, const Trash& trash)
{
    const fs::path target = into / source.filename();
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + a string when optimising.
    std::string name = ".";
    name += source.filename().string();
    name += ".moving-XXXXXX";
    std::string pattern = (into / name).string();
    // mkstemp() creates the file and writes its unique name over the six X's, so pattern then
    // holds the real path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw fs::filesystem_error("cannot copy", source, target, std::error_code(errno, std::generic_category()));
    ::close(fd);
    const fs::path temporary(pattern);
    try {
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing);
        // mkstemp() gives access to the owner alone and no execute bit, so the source's mode is
        // set before the file takes its final name.
        fs::permissions(temporary, fs::status(source).permissions(), fs::perm_options::replace);
        if (fs::exists(fs::symlink_status(target)))
            trash(target);
        fs::rename(temporary, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    return target;
}
