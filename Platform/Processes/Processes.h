#pragma once

// The running programs, as far as ending another copy of this program needs them.
// Promise: list() reads <procRoot>: for each process its real user (the first Uid of its status
// file) and its program file: the APPIMAGE variable of its environment when it has one (an
// AppImage runs from a mount of its own, so its executable says nothing of where the image
// lies), else the target of its exe link. Processes that cannot be read (another user's
// environment, one that just ended) are left out. terminate sends SIGTERM, forceTerminate
// SIGKILL; isRunning asks with signal 0. Never throws.

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace Platform {

class Processes {
public:
    struct Process {
        pid_t pid = 0;
        uid_t uid = 0;
        std::filesystem::path program;
        friend bool operator==(const Process&, const Process&) = default;
    };

    explicit Processes(std::filesystem::path procRoot = "/proc");
    virtual ~Processes() = default;

    [[nodiscard]] virtual std::vector<Process> list() const;
    [[nodiscard]] virtual bool isRunning(pid_t pid) const;
    virtual void terminate(pid_t pid);
    virtual void forceTerminate(pid_t pid);

private:
    std::filesystem::path m_procRoot;
};

}   // namespace Platform
