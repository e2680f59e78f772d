#include "Platform/Plugins/PluginFolders.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

namespace {

QStringList besideProgram(const QString& installed)
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {program, QDir::cleanPath(program + QStringLiteral("/../") + installed), QStringLiteral(TESSIV_PLUGIN_BUILD_DIR)};
}

}   // namespace

QStringList pluginFolders()
{
    return besideProgram(QStringLiteral(TESSIV_INSTALL_LIBDIR "/tessiv"));
}

QStringList helperFolders()
{
    return besideProgram(QStringLiteral(TESSIV_INSTALL_LIBEXECDIR));
}

}   // namespace Platform
