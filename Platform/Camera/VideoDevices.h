#pragma once

// Whether this user may open the video devices of a device folder.
// Promise: looks at the entries named video* directly in `deviceDirectory` (not below it) and opens
// each for reading and writing without blocking, as a camera would, closing it at once: `opens` as
// soon as one opens; `refused` when none opens and at least one failed with EACCES or EPERM (the
// user is not in the video group); `none` when there is no such entry; `unusable` when they exist
// but fail for other reasons (busy, gone, no driver). Never throws; touches no Qt object, so it
// may run in a forked child.

#include <filesystem>

namespace Platform {

enum class VideoDeviceRights { none, opens, refused, unusable };

[[nodiscard]] VideoDeviceRights videoDeviceRights(const std::filesystem::path& deviceDirectory);

}   // namespace Platform
