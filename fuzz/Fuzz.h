#pragma once

// What every fuzz target shares: a check whose failure libFuzzer records as a crash, and a
// temporary folder of the process's own for code that reads its input from files.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#define FUZZ_CHECK(condition) ((condition) ? void() : fuzzFail(#condition, __FILE__, __LINE__))

[[noreturn]] inline void fuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

class FuzzFolder {
public:
    // Made at the first use, removed when the process ends normally.
    static const FuzzFolder& instance()
    {
        static const FuzzFolder folder;
        return folder;
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

    // Removes what an earlier input left, so that each input meets the same empty folder.
    void clear() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            std::filesystem::remove_all(entry.path());
    }

    // The bytes as the file at a path relative to the folder, its folders made as needed.
    std::filesystem::path write(const std::filesystem::path& relative, const std::uint8_t* data, std::size_t size) const
    {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.flush());
        return file;
    }

private:
    FuzzFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "tessiv-fuzz-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(name.data()) != nullptr);
        m_path = name;
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::filesystem::path m_path;
};
