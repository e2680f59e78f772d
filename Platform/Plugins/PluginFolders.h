#pragma once

// Where the program's plugins and helper programs are looked for, in order. Plugins: the
// program's own folder, the installed plugin folder (<libdir>/tessiv) as seen from the installed
// program's folder and from its helpers' folder, and the build tree's output folder. Helper
// programs: the program's own folder, the installed libexec folder as seen from the installed
// program's folder, and the build tree's output folder. Both work before (or without) an
// application object.

#include <QStringList>

namespace Platform {

[[nodiscard]] QStringList pluginFolders();
[[nodiscard]] QStringList helperFolders();

}   // namespace Platform
