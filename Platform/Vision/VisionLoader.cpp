/*
 * Finds and opens the vision module on the first call of module() or error(), both of which go
 * through one once_flag, and keeps either its services or the reason for the failure for every
 * later call.
 */
#include "Platform/Vision/VisionLoader.h"

#include "Platform/Plugins/PluginFolders.h"
#include "Platform/Vision/VisionModule.h"

#include <QFile>
#include <QFileInfo>

#include <array>

#include <dlfcn.h>

namespace Platform {

VisionLoader::VisionLoader(QStringList folders) : m_folders(std::move(folders)) {}

QStringList VisionLoader::standardFolders()
{
    return pluginFolders();
}

const VisionLoader& VisionLoader::shared()
{
    static const VisionLoader loader;
    return loader;
}

const VisionModule* VisionLoader::module() const
{
    std::call_once(m_once, [this] { load(); });
    return m_module;
}

QString VisionLoader::error() const
{
    std::call_once(m_once, [this] { load(); });
    return m_error;
}

void VisionLoader::load() const
{
    for (const QString& folder : m_folders) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(fileName);
        // An empty folder would turn the path into one at the file system's root.
        if (folder.isEmpty() || !QFileInfo(path).isFile())
            continue;
        // RTLD_NOW makes a missing symbol fail here, with a reason, rather than at a later call;
        // RTLD_LOCAL keeps the module's symbols out of the lookups of other libraries.
        void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            m_error = QStringLiteral("The vision module %1 could not be loaded: %2")
                          .arg(path, QString::fromLocal8Bit(reason ? reason : "unknown error"));
            // A file that is found but fails ends the search; later folders are not tried.
            return;
        }
        const auto entry = reinterpret_cast<decltype(&tessiv_vision_module)>(dlsym(library, TESSIV_VISION_MODULE));
        if (!entry) {
            m_error = QStringLiteral("The vision module %1 has no entry point.").arg(path);
            dlclose(library);
            return;
        }
        std::array<char, 512> reason{};
        m_module = entry(TESSIV_VISION_MODULE_VERSION, reason.data(), reason.size());
        if (!m_module)
            m_error = QStringLiteral("The vision module %1 did not start: %2").arg(path, QString::fromUtf8(reason.data()));
        return;
    }
    m_error = QStringLiteral("The vision module %1 was not found in %2.")
                  .arg(QLatin1String(fileName), m_folders.join(QLatin1String(", ")));
}

}   // namespace Platform
