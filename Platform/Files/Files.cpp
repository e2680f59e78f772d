#include "Platform/Files/Files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Files {

namespace {

// A descriptor of a regular file, or -1. O_NONBLOCK keeps the open itself from waiting for a FIFO's
// writer; it changes nothing for a regular file, and is cleared anyway for the reads that follow.
int openRegularDescriptor(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}   // namespace

QString toQString(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::unique_ptr<QFile> openRegular(const std::filesystem::path& path)
{
    const int fd = openRegularDescriptor(path);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes)
{
    const int fd = openRegularDescriptor(path);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        // One byte past the limit tells a file that is too long from one that just fits.
        const std::size_t room = maxBytes + 1 - bytes.size();
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

}   // namespace Platform::Files
