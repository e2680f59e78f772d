#pragma once

// Renders a view the way a window shows it: on the paper-coloured chrome with room for shadows
// around it, and keeps the picture in the build folder.

#include "App/Look/Theme.h"
#include "App/Windows/RoomWindowChrome.h"
#include "tests/Renders.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdlib>

// The stage's margin: a point p of the widget is at (margin, margin) + p in the picture.
inline constexpr int stageMargin = 20;

inline QImage renderOnStage(Theme& theme, QWidget& widget, int width, const QString& name)
{
    QWidget stage;
    auto* layout = new QVBoxLayout(&stage);
    layout->setContentsMargins(stageMargin, stageMargin, stageMargin, stageMargin);
    auto* chrome = new RoomWindowChrome(theme, &stage);
    chrome->lower();
    widget.setParent(&stage);
    layout->addWidget(&widget);
    stage.resize(width + 2 * stageMargin, layout->totalHeightForWidth(width + 2 * stageMargin));
    stage.show();
    chrome->resize(stage.size());
    QApplication::processEvents();
    const QImage image = stage.grab().toImage();
    keepRender(image, name);
    widget.setParent(nullptr);
    return image;
}

inline QColor pixelOf(const QImage& image, QPointF point)
{
    return QColor(image.pixel((QPointF(stageMargin, stageMargin) + point).toPoint()));
}

// Whether two colours are alike within a small difference per channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QColor blend(const QColor& over, const QColor& under, double opacity)
{
    auto mix = [opacity](int a, int b) { return static_cast<int>(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}
