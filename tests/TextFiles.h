#pragma once

// Small text files that tests lay out in a temporary folder and read back.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Writes `text` to root/relative, making the folders on the way; the file's path.
inline std::filesystem::path writeTextFile(const std::filesystem::path& root, const std::filesystem::path& relative,
                                           const std::string& text)
{
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
}

// The whole file; empty when it cannot be read.
inline std::string readTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
