#pragma once

// Where the program's plugins are looked for, in order: the program's own folder,
// <prefix>/<libdir>/tessiv beside it (where they are installed), and the build tree's output
// folder. Works before (or without) an application object.

#include <QStringList>

namespace Platform {

[[nodiscard]] QStringList pluginFolders();

}   // namespace Platform
