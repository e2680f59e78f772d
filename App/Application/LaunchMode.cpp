#include "App/Application/LaunchMode.h"

LaunchMode LaunchMode::from(const QProcessEnvironment& environment)
{
    LaunchMode mode;
    const QString demo = environment.value(QStringLiteral("TESSIV_RENDER_DEMO"));
    if (!demo.isEmpty())
        mode.demoFolder = demo;
    // Exactly "1": "true", "01" or " 1" do not count.
    mode.openSettings = environment.value(QStringLiteral("TESSIV_OPEN_SETTINGS")) == QLatin1String("1");
    return mode;
}
