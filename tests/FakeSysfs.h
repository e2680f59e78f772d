#pragma once

// A sysfs tree in a temporary folder, for the real sensor code to find devices in.

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FakeSysfs {
public:
    FakeSysfs() = default;
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;
    ~FakeSysfs()
    {
        if (m_exported)
            unsetenv("TESSIV_SYSFS_ROOT");
    }

    [[nodiscard]] std::filesystem::path root() const { return m_folder.path().toStdString(); }

    // Writes text into the file at a path relative to the root, making its folders.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    void remove(const std::string& relative) const { std::filesystem::remove_all(root() / relative); }

    // Makes the built-in sensor look here until this tree goes.
    void exportAsRoot()
    {
        setenv("TESSIV_SYSFS_ROOT", root().c_str(), 1);
        m_exported = true;
    }

private:
    QTemporaryDir m_folder;
    bool m_exported = false;
};
