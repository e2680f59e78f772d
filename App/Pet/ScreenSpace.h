#pragma once

// The one conversion between Qt's global coordinates (y downwards from the top of the primary
// screen) and the screen points of the pet's rules (y upwards from the bottom of the primary
// screen). Needs a QGuiApplication; without a screen the primary height reads as 0.

#include <QPointF>
#include <QRectF>

namespace ScreenSpace {

[[nodiscard]] QPointF fromQt(QPointF point);
[[nodiscard]] QPointF toQt(QPointF point);
[[nodiscard]] QRectF fromQt(const QRectF& rect);
[[nodiscard]] QRectF toQt(const QRectF& rect);

}   // namespace ScreenSpace
