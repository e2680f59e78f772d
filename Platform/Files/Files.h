#pragma once

// Local files as the system reads them: a path is the file system's bytes, a Qt string is text.
// Promise: toQString and toPath convert with Qt's file-name encoding and are the only place where a
// path becomes a Qt string or back; a name that is not valid in that encoding does not survive the
// trip, so a path that came from the file system is opened with openRegular, never through a Qt
// string. openRegular and readRegular open without blocking (a FIFO or a device never stalls the
// caller), follow links, and answer nothing unless the opened file is a regular file; readRegular
// reads at most `maxBytes` from the opened file and answers nothing for a longer one, however the
// file changes meanwhile. Never throw.

#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QFile;

namespace Platform::Files {

[[nodiscard]] QString toQString(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path toPath(const QString& path);

// An open, readable device positioned at the start of the file.
[[nodiscard]] std::unique_ptr<QFile> openRegular(const std::filesystem::path& path);
[[nodiscard]] std::optional<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes);

}   // namespace Platform::Files
