/*
 * Reads the process table from a proc folder and signals single processes. For a numbered folder,
 * list() takes the user from the status file and the program from the environment or, failing
 * that, from the exe link; a process lacking either answer is skipped, not reported as an error.
 * Nothing is kept between calls, so a listed process may have ended by the time its pid is used.
 */
#include "Platform/Processes/Processes.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include <csignal>
#include <cerrno>

namespace fs = std::filesystem;

namespace Platform {

namespace {

// Environments and status files are small; a larger one is not read past this.
constexpr std::size_t maxFileBytes = 1 << 20;

std::optional<std::string> readSmall(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Files under /proc report a size of 0, so the text is read into a full-sized buffer and cut
    // to what arrived.
    std::string text(maxFileBytes, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return text;
}

std::optional<uid_t> realUser(const std::string& status)
{
    // The added newline lets the key match at the start of a line even on the first one. From
    // "Uid:\t1000\t1001" this gives 1000, as parsing stops at the tab.
    const std::string text = "\n" + status;
    const std::string key = "\nUid:";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + i)
        return std::nullopt;
    return uid_t(value);
}

std::optional<fs::path> appImage(const std::string& environment)
{
    const std::string key = "APPIMAGE=";
    std::size_t start = 0;
    while (start < environment.size()) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        // Entries are separated by zero bytes and compared from their start, so MYAPPIMAGE=/x
        // doesn't match. An empty value is passed over.
        if (environment.compare(start, key.size(), key) == 0 && end > start + key.size())
            return fs::path(environment.substr(start + key.size(), end - start - key.size()));
        start = end + 1;
    }
    return std::nullopt;
}

}   // namespace

Processes::Processes(fs::path procRoot) : m_procRoot(std::move(procRoot))
{
}

std::vector<Processes::Process> Processes::list() const
{
    std::vector<Process> processes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_procRoot, error)) {
        const std::string name = entry.path().filename().string();
        long pid = 0;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a positive number: "42" passes, "self" and "42a" don't.
        if (failed != std::errc() || end != name.data() + name.size() || pid <= 0)
            continue;
        const auto status = readSmall(entry.path() / "status");
        const auto uid = status ? realUser(*status) : std::nullopt;
        if (!uid)
            continue;
        const auto environment = readSmall(entry.path() / "environ");
        std::optional<fs::path> program = environment ? appImage(*environment) : std::nullopt;
        if (!program) {
            std::error_code linkError;
            // Kernel threads have no executable to link to, so they drop out here.
            fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            if (linkError || exe.empty())
                continue;
            program = std::move(exe);
        }
        processes.push_back({pid_t(pid), *uid, std::move(*program)});
    }
    return processes;
}

// kill() with 0 or a negative number signals whole groups: only a single process is ever asked.
bool Processes::isRunning(pid_t pid) const
{
    // EPERM means that the process exists but belongs to someone we may not signal, so it counts
    // as running.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void Processes::terminate(pid_t pid)
{
    // A program can catch SIGTERM and finish its work first, so it may still be running after this
    // returns.
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

void Processes::forceTerminate(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

}   // namespace Platform
