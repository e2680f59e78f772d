#pragma once

// Where the program's plugins and helper programs are looked for, in order. Plugins: the
// program's own folder, <prefix>/<libdir>/tessiv beside it (where they are installed), and the
// build tree's output folder. Helper programs: the program's own folder, <prefix>/<libexecdir>
// beside it, and the build tree's output folder. Both work before (or without) an application
// object.

#include <QStringList>

namespace Platform {

[[nodiscard]] QStringList pluginFolders();
[[nodiscard]] QStringList helperFolders();

}   // namespace Platform
