#include "Platform/Plugins/PluginFolders.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

QStringList pluginFolders()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {program, QDir::cleanPath(program + QStringLiteral("/../" TESSIV_INSTALL_LIBDIR "/tessiv")),
            QStringLiteral(TESSIV_PLUGIN_BUILD_DIR)};
}

}   // namespace Platform
