#include "Platform/Plugins/PluginFolders.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

namespace {

// The program's folder, each folder at a path relative to it, and the build tree's output folder.
QStringList besideProgram(std::initializer_list<const char*> relative)
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList folders{program};
    for (const char* path : relative)
        folders << QDir::cleanPath(program + QLatin1Char('/') + QLatin1String(path));
    folders << QStringLiteral(TESSIV_PLUGIN_BUILD_DIR);
    folders.removeDuplicates();
    return folders;
}

}   // namespace

QStringList pluginFolders()
{
    return besideProgram({TESSIV_BIN_TO_PLUGINS, TESSIV_HELPER_TO_PLUGINS});
}

QStringList helperFolders()
{
    return besideProgram({TESSIV_BIN_TO_HELPERS});
}

}   // namespace Platform
