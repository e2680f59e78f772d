#include "App/Capture/HandOutline.h"

#include <QTransform>

namespace {

constexpr double tipRadius = 0.085;

// A finger's rounded tip: the half circle from the left end of its level diameter, over the top,
// to the right end (Qt's angles run anticlockwise as seen, so the top is the way of -180 degrees).
void tip(QPainterPath& p, double centreX, double centreY)
{
    p.arcTo(QRectF(centreX - tipRadius, centreY - tipRadius, 2 * tipRadius, 2 * tipRadius), 180, -180);
}

QPainterPath drawn()
{
    QPainterPath p;
    p.moveTo(0.15, 1.0);
    p.lineTo(0.12, 0.62);
    p.lineTo(0.12, 0.48);
    p.lineTo(0.12, 0.215);
    tip(p, 0.205, 0.215);
    p.lineTo(0.29, 0.275);
    p.lineTo(0.30, 0.105);
    tip(p, 0.385, 0.105);
    p.lineTo(0.47, 0.195);
    p.lineTo(0.48, 0.135);
    tip(p, 0.565, 0.135);
    p.lineTo(0.65, 0.285);
    p.lineTo(0.64, 0.225);
    tip(p, 0.725, 0.225);
    // Down the little finger's side, back up and down again: the notch where the thumb begins.
    p.lineTo(0.81, 0.485);
    p.lineTo(0.81, 0.42);
    p.lineTo(0.81, 0.56);
    p.lineTo(0.93, 0.40);
    p.quadTo(1.0, 0.40, 0.99, 0.50);
    p.lineTo(0.84, 0.76);
    p.lineTo(0.76, 0.84);
    p.lineTo(0.74, 1.0);
    return p;
}

}   // namespace

const QPainterPath& HandOutline::unit()
{
    static const QPainterPath outline = drawn();   // constant once made
    return outline;
}

QPainterPath HandOutline::path(const QRectF& rect, bool thumbOnLeft)
{
    QTransform place(rect.width(), 0, 0, rect.height(), rect.left(), rect.top());
    if (thumbOnLeft)
        place = QTransform(-1, 0, 0, 1, 1, 0) * place;   // x becomes 1 - x first
    return place.map(unit());
}
