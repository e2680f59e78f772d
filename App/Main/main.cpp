// The program entry: the demo renderer when TESSIV_RENDER_DEMO names a folder; otherwise, unless
// the application already runs for this user (it is then asked to reopen, and this launch ends
// with 0), the former product's data is migrated and the application runs.

#include "App/Application/LaunchMode.h"
#include "App/Application/TessivApp.h"
#include "App/Demo/DemoRenderer.h"
#include "Kit/LegacyData.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Failures/QtNoise.h"
#include "Platform/PanelWindow/PanelWindow.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    Platform::Failures::quietQtNoise();
    const LaunchMode mode = LaunchMode::from(QProcessEnvironment::systemEnvironment());
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> platform = mode.platform(QProcessEnvironment::systemEnvironment(), arguments))
        qputenv("QT_QPA_PLATFORM", platform->toLocal8Bit());
    // The panel needs X11's window types and input shapes: a Wayland session runs it on XWayland.
    Platform::PanelWindow::preferX11();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessiv"));
    QApplication::setDesktopFileName(QStringLiteral("tessiv"));
    if (mode.demoFolder)
        return DemoRenderer::run(*mode.demoFolder);

    Platform::SingleInstance instance;
    switch (instance.claim()) {
    case Platform::SingleInstance::Role::second:
        std::printf("Tessiv is already running; its window was brought forward.\n");
        return 0;
    case Platform::SingleInstance::Role::unreachable:
        std::fprintf(stderr, "tessiv: another instance holds the lock but does not answer, or the lock cannot be used\n");
        return 1;
    case Platform::SingleInstance::Role::first:
        break;
    }

    // Closing a window (the settings, the guide) never ends the application: the tray and a
    // second launch bring it back.
    QApplication::setQuitOnLastWindowClosed(false);
    const Platform::StandardFolders folders;
    Platform::Defaults defaults;
    const Platform::Bundle bundle;
    LegacyData::migrate(folders, defaults, bundle.text(QLatin1String(Platform::Bundle::identifierKey)).value_or(QString()));
    TessivApp app(mode, defaults, folders);
    return app.run(instance);
}
