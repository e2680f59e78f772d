#include "App/Pet/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The Qt y of the primary screen's bottom edge, where screen points have y 0.
double primaryBottom()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect g = primary->geometry();
    return double(g.y()) + g.height();
}

}   // namespace

namespace ScreenSpace {

QPointF fromQt(QPointF point) { return {point.x(), primaryBottom() - point.y()}; }
QPointF toQt(QPointF point) { return {point.x(), primaryBottom() - point.y()}; }

QRectF fromQt(const QRectF& rect)
{
    const double bottom = primaryBottom();
    return {rect.x(), bottom - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF toQt(const QRectF& rect)
{
    const double bottom = primaryBottom();
    return {rect.x(), bottom - rect.y() - rect.height(), rect.width(), rect.height()};
}

}   // namespace ScreenSpace
