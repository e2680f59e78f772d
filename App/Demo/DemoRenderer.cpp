#include "App/Demo/DemoRenderer.h"

#include <QDir>

#include <cstdio>

int DemoRenderer::run(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    if (!QDir().mkpath(absolute)) {
        std::printf("demo: cannot create %s\n", qPrintable(absolute));
        return 1;
    }
    std::printf("demo: output in %s\n", qPrintable(absolute));
    std::fflush(stdout);
    return 0;
}
