#pragma once

// Clicks of the X server's pointer (xdotool), as a person makes them, for tests of the whole
// application on the test script's X server.

#include <QPointF>
#include <QProcess>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace XPointer {

// A click at a point in Qt's global units; the scale is the screen's device pixel ratio.
inline bool clickAt(QPointF global, double scale)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(std::lround(global.x() * scale)),
                                              QString::number(std::lround(global.y() * scale)), QStringLiteral("click"),
                                              QStringLiteral("1")});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// A click at the centre of a widget on screen.
inline bool click(const QWidget& widget)
{
    return clickAt(widget.mapToGlobal(QPointF(widget.rect().center())), widget.window()->windowHandle()->devicePixelRatio());
}

}   // namespace XPointer
