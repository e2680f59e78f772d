/*
 * Turns environment variables into a LaunchMode and, for the demo only, picks a platform when
 * neither the environment nor the arguments name one.
 */
#include "App/Application/LaunchMode.h"

LaunchMode LaunchMode::from(const QProcessEnvironment& environment)
{
    LaunchMode mode;
    const QString demo = environment.value(QStringLiteral("TESSIV_RENDER_DEMO"));
    // An empty variable counts as unset, so demoFolder never holds an empty path.
    if (!demo.isEmpty())
        mode.demoFolder = demo;
    // Exactly "1": "true", "01" or " 1" do not count.
    mode.openSettings = environment.value(QStringLiteral("TESSIV_OPEN_SETTINGS")) == QLatin1String("1");
    return mode;
}

std::optional<QString> LaunchMode::platform(const QProcessEnvironment& environment, const QStringList& arguments) const
{
    if (!demoFolder || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    // The option's presence is enough; its value, whether after "=" or in the next argument, is
    // not looked at.
    for (const QString& argument : arguments)
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
            argument.startsWith(QLatin1String("-platform=")) || argument.startsWith(QLatin1String("--platform=")))
            return std::nullopt;
    return QStringLiteral("offscreen");
}
