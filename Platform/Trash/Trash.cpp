/*
 * Moves an item into the trash in two steps: reserve() claims a free name by creating the item's
 * record, then moveToTrash() puts the item under that name in files. The record must come first,
 * because creating it exclusively settles who owns the name. If a later step throws, the record is
 * taken back and the exception goes on to the caller.
 */
#include "Platform/Trash/Trash.h"

#include <QByteArray>
#include <QDateTime>

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Platform {

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Reserves <info>/<name>.trashinfo with the item's record; the name it reserved.
std::string reserve(const fs::path& info, const fs::path& item)
{
    // Slashes stay and other special bytes become %XX, so a newline in a name cannot split the
    // record's lines. The date's first 19 characters are yyyy-MM-ddTHH:mm:ss.
    const QByteArray record = QByteArrayLiteral("[Trash Info]\nPath=")
        + QByteArray::fromStdString(item.string()).toPercentEncoding("/")
        + QByteArrayLiteral("\nDeletionDate=") + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1()
        + QByteArrayLiteral("\n");
    const std::string base = item.filename().string();
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const fs::path file = info / (name + ".trashinfo");
        // O_EXCL makes the check and the creation one step. Only EEXIST leads to the next number;
        // another error ends the loop, which would not stop by itself in a folder that refuses new
        // files.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail("cannot create the trash record", file, errno);
        }
        // A short write counts as a failure, and errno is saved below because close() may change
        // it.
        const bool written = ::write(fd, record.constData(), std::size_t(record.size())) == record.size();
        const int error = errno;
        ::close(fd);
        if (!written) {
            fs::remove(file);
            fail("cannot write the trash record", file, error);
        }
        return name;
    }
}

}   // namespace

Trash::Trash(fs::path dataHome) : m_trash(std::move(dataHome) / "Trash")
{
}

void Trash::moveToTrash(const fs::path& item) const
{
    const fs::path absolute = fs::absolute(item).lexically_normal();
    // symlink_status looks at a link itself, so a dangling link can be trashed too.
    if (!fs::exists(fs::symlink_status(absolute)))
        fail("cannot trash", absolute, ENOENT);
    const fs::path info = m_trash / "info";
    const fs::path files = m_trash / "files";
    // A trash made here is the user's own; an existing one keeps its rights.
    if (fs::create_directories(m_trash))
        fs::permissions(m_trash, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(info);
    fs::create_directories(files);
    const std::string name = reserve(info, absolute);
    const fs::path record = info / (name + ".trashinfo");
    const fs::path target = files / name;
    try {
        std::error_code error;
        fs::rename(absolute, target, error);
        if (error == std::errc::cross_device_link) {
            const fs::file_status status = fs::symlink_status(absolute);
            if (!fs::is_regular_file(status) && !fs::is_symlink(status))
                fail("cannot trash across file systems", absolute, EXDEV);
            fs::copy(absolute, target, fs::copy_options::copy_symlinks);
            try {
                // If the original cannot be deleted, the copy goes, so the item is not left in
                // both places.
                fs::remove(absolute);
            } catch (...) {
                fs::remove(target);
                throw;
            }
        } else if (error) {
            throw fs::filesystem_error("cannot trash", absolute, error);
        }
    } catch (...) {
        // A failure to remove the record is swallowed, so the caller sees the exception that
        // stopped the move.
        std::error_code ignored;
        fs::remove(record, ignored);
        throw;
    }
}

}   // namespace Platform
