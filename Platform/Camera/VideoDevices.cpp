/*
 * Tries to open a folder's video entries one after another and sums up the outcome, stopping at
 * the first success.
 */
#include "Platform/Camera/VideoDevices.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

VideoDeviceRights videoDeviceRights(const std::filesystem::path& deviceDirectory)
{
    std::error_code error;
    bool seen = false, refused = false;
    // Constructor and increment() both report through `error`, so a missing or unreadable folder
    // ends the loop instead of throwing.
    for (std::filesystem::directory_iterator entry(deviceDirectory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind("video", 0) != 0)
            continue;
        seen = true;
        const int fd = ::open(entry->path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
            return VideoDeviceRights::opens;
        }
        // errno still holds open()'s failure here; one refusal outweighs other failures, whatever
        // their order.
        refused = refused || errno == EACCES || errno == EPERM;
    }
    if (!seen)
        return VideoDeviceRights::none;
    return refused ? VideoDeviceRights::refused : VideoDeviceRights::unusable;
}

}   // namespace Platform
