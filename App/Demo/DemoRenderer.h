#pragma once

// The developer's demo mode, chosen by TESSIV_RENDER_DEMO: renders into a folder and ends the
// process with its status. Its progress and problems go to standard output, each line beginning
// "demo: ".

#include <QString>

namespace DemoRenderer {

// 1 when the output folders cannot be created, else 0. Main thread; no application object is
// needed beyond a QGuiApplication.
[[nodiscard]] int run(const QString& folder);

}   // namespace DemoRenderer
