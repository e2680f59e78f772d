#pragma once

// Loads the vision module (VisionModule.h) the first time it is asked for.
// Promise:
// - module() looks for libtessiv-vision.so in `folders`, in order, loads the first one found
//   and answers its services; nullptr when none is found, it fails to load or its entry point
//   refuses, and error() then says why. The first call loads; every later call answers the same.
//   Safe to call from any thread at once: callers wait while the module loads.
// - The module stays loaded until the process ends: OpenCV and TBB are not made to be unloaded.
// - standardFolders() are the program's own folder, <prefix>/<libdir>/tessiv beside it (where it is
//   installed), and the build tree's output folder.
// - shared() is the loader of the process, as the dynamic linker keeps a library once per process.

#include <QString>
#include <QStringList>

#include <mutex>

namespace Platform {

class VisionModule;

class VisionLoader {
public:
    static constexpr const char* fileName = "libtessiv-vision.so";

    explicit VisionLoader(QStringList folders = standardFolders());
    VisionLoader(const VisionLoader&) = delete;
    VisionLoader& operator=(const VisionLoader&) = delete;

    [[nodiscard]] static QStringList standardFolders();
    [[nodiscard]] static const VisionLoader& shared();

    [[nodiscard]] const VisionModule* module() const;
    [[nodiscard]] QString error() const;

private:
    void load() const;

    QStringList m_folders;
    mutable std::once_flag m_once;
    mutable const VisionModule* m_module = nullptr;   // written once, under m_once
    mutable QString m_error;
};

}   // namespace Platform
