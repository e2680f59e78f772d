#pragma once

// Pictures of views as a window would show them, in the light and then the dark appearance.

#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;
class Theme;

namespace DemoRenderer {

// Makes a new view for each appearance, drawn with the theme it was given.
using ViewMaker = std::function<QWidget*()>;

// How long the main event loop runs before each picture: layout, the models' tasks, the views'
// polls and animations proceed meanwhile, and nowhere else.
inline constexpr std::chrono::milliseconds settleTime{1500};

// For each appearance: sets it on the theme, makes the view, hosts it on paper in a window that is
// never shown on screen, at the given size in points, lets the event loop run for `settle`, grabs it at
// the screen's pixel density and writes it to path, the dark one with "-dark" before ".png".
// The view is gone when this returns; the theme is left dark.
void renderOffscreen(Theme& theme, const ViewMaker& make, QSize size, const QString& path,
                     std::chrono::milliseconds settle = settleTime);

}   // namespace DemoRenderer
