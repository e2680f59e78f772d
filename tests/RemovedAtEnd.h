#pragma once

// A path removed with everything below it when the test ends, also when it fails half-way.
// QTemporaryDir cannot remove a name that is not valid UTF-8, so a test that makes one leaves
// its whole temporary folder behind without this.

#include <filesystem>
#include <system_error>
#include <utility>

class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::filesystem::path path) : m_path(std::move(path)) {}
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
