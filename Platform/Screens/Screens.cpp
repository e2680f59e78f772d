/*
 * Copies Qt's screens into plain Display values and finds the primary one's place among them. Both
 * functions read Qt's list afresh, so an index fits only a list taken with no screen change in
 * between.
 */
#include "Platform/Screens/Screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace Platform::Screens {

bool isBuiltInConnector(const QString& name)
{
    // Only the start is compared, so "eDP-1" matches whatever its number, while "DP-1" does not.
    static constexpr std::array prefixes{QLatin1StringView("eDP"), QLatin1StringView("LVDS"), QLatin1StringView("DSI")};
    for (const QLatin1StringView prefix : prefixes)
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

std::vector<Display> displays()
{
    std::vector<Display> list;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return list;
    for (const QScreen* screen : QGuiApplication::screens())
        list.push_back({screen->name(), screen->geometry(), screen->availableGeometry(), isBuiltInConnector(screen->name())});
    return list;
}

std::optional<std::size_t> primaryIndex()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const qsizetype i = screens.indexOf(QGuiApplication::primaryScreen());
    // indexOf() gives -1 when Qt's primary screen is not in the list; the first screen then stands
    // in.
    if (i < 0)
        return screens.isEmpty() ? std::nullopt : std::optional<std::size_t>(0);
    return static_cast<std::size_t>(i);
}

}   // namespace Platform::Screens
