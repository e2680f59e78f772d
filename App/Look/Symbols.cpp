#include "App/Look/Symbols.h"

#include <QPainter>
#include <QList>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

// Each drawing is made in a unit square and stretched to its box.
Symbol stretched(QPainterPath unit, QSizeF size)
{
    return {QTransform::fromScale(size.width(), size.height()).map(unit), size};
}

// A line drawing as a filled outline, width in units of the unit square. The outline keeps its
// curves; boolean operations on paths would flatten them into polygons.
QPainterPath outlined(const QPainterPath& line, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(line);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// Pieces filled under the non-zero rule; a hole is a piece drawn the other way round.
QPainterPath joined(std::initializer_list<QPainterPath> pieces)
{
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    for (const QPainterPath& piece : pieces)
        p.addPath(piece);
    return p;
}

QPainterPath ellipse(QPointF centre, double rx, double ry)
{
    QPainterPath p;
    p.addEllipse(centre, rx, ry);
    return p;
}

QPainterPath heartShape()
{
    QPainterPath p;
    p.moveTo(0.5, 0.96);
    p.cubicTo(0.17, 0.72, 0.0, 0.52, 0.0, 0.3);
    p.cubicTo(0.0, 0.12, 0.14, 0.0, 0.29, 0.0);
    p.cubicTo(0.4, 0.0, 0.47, 0.06, 0.5, 0.15);
    p.cubicTo(0.53, 0.06, 0.6, 0.0, 0.71, 0.0);
    p.cubicTo(0.86, 0.0, 1.0, 0.12, 1.0, 0.3);
    p.cubicTo(1.0, 0.52, 0.83, 0.72, 0.5, 0.96);
    p.closeSubpath();
    return p;
}

Symbol heart()
{
    return stretched(heartShape(), {1.18, 1.02});
}

Symbol heartOutline()
{
    // The same heart with its inside taken out, leaving a rim as thick as a bold stroke.
    const QPainterPath outer = heartShape();
    const QPainterPath inner = QTransform().translate(0.5, 0.47).scale(0.72, 0.68).translate(-0.5, -0.47).map(outer);
    return stretched(joined({outer, inner.toReversed()}), {1.18, 1.02});
}

Symbol plus()
{
    QPainterPath line;
    line.moveTo(0.5, 0.08);
    line.lineTo(0.5, 0.92);
    line.moveTo(0.08, 0.5);
    line.lineTo(0.92, 0.5);
    return stretched(outlined(line, 0.16), {1.0, 1.0});
}

Symbol eye()
{
    // An almond with a ring cut round the pupil.
    QPainterPath almond;
    almond.moveTo(0.0, 0.5);
    almond.cubicTo(0.22, 0.08, 0.78, 0.08, 1.0, 0.5);
    almond.cubicTo(0.78, 0.92, 0.22, 0.92, 0.0, 0.5);
    almond.closeSubpath();
    const QPainterPath ring = ellipse({0.5, 0.5}, 0.2, 0.28);
    const QPainterPath pupil = ellipse({0.5, 0.5}, 0.12, 0.17);
    return stretched(joined({almond, ring.toReversed(), pupil}), {1.3, 0.86});
}

Symbol waveform()
{
    // Upright bars of a sound's loudness, tallest in the middle.
    static constexpr double heights[] = {0.3, 0.62, 1.0, 0.74, 0.46, 0.82, 0.36};
    QPainterPath line;
    const int count = static_cast<int>(std::size(heights));
    for (int i = 0; i < count; ++i) {
        const double x = 0.06 + i * 0.88 / (count - 1);
        const double half = heights[i] * 0.44;
        line.moveTo(x, 0.5 - half);
        line.lineTo(x, 0.5 + half);
    }
    return stretched(outlined(line, 0.085), {1.1, 1.0});
}

Symbol handDraw()
{
    // A raised open hand over a wavy line, the stroke it draws.
    QPainterPath palm;
    palm.addRoundedRect(QRectF(0.3, 0.3, 0.42, 0.4), 0.14, 0.14);
    QPainterPath fingers;
    for (const double x : {0.3, 0.42, 0.54, 0.66})
        fingers.addRoundedRect(QRectF(x + 0.005, 0.04 + std::abs(x - 0.48) * 0.35, 0.1, 0.4), 0.05, 0.05);
    QPainterPath thumb;
    thumb.moveTo(0.34, 0.62);
    thumb.lineTo(0.16, 0.44);
    QPainterPath wave;
    wave.moveTo(0.04, 0.9);
    wave.cubicTo(0.2, 0.74, 0.3, 1.04, 0.48, 0.88);
    wave.cubicTo(0.64, 0.74, 0.76, 1.0, 0.96, 0.86);
    return stretched(joined({palm, fingers, outlined(thumb, 0.11), outlined(wave, 0.08)}), {1.0, 1.0});
}

Symbol exclamationCircle()
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(QRectF(0.0, 0.0, 1.0, 1.0));
    p.addRoundedRect(QRectF(0.44, 0.2, 0.12, 0.4), 0.06, 0.06);
    p.addEllipse(QPointF(0.5, 0.74), 0.075, 0.075);
    return stretched(p, {1.0, 1.0});
}

Symbol arrowDownCircle()
{
    QPainterPath arrow;
    arrow.moveTo(0.5, 0.26);
    arrow.lineTo(0.5, 0.72);
    arrow.moveTo(0.31, 0.54);
    arrow.lineTo(0.5, 0.72);
    arrow.lineTo(0.69, 0.54);
    return stretched(joined({ellipse({0.5, 0.5}, 0.5, 0.5), ellipse({0.5, 0.5}, 0.42, 0.42).toReversed(), outlined(arrow, 0.09)}),
                     {1.0, 1.0});
}

// The angle in degrees, as QPainterPath::arcTo counts it, of a point seen from a centre.
double angleOf(QPointF centre, QPointF point)
{
    return std::atan2(centre.y() - point.y(), point.x() - centre.x()) * 180 / M_PI;
}

// Continues the path along a circle from one angle to another, the way round that passes
// `through` or, when `avoid` is set, the other way.
void arc(QPainterPath& p, QPointF centre, double radius, double from, double to, double through, bool avoid)
{
    double sweep = std::fmod(to - from + 720, 360);
    const bool passes = std::fmod(through - from + 720, 360) < sweep;
    if (passes == avoid)
        sweep -= 360;
    p.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from, sweep);
}

Symbol moonZzz()
{
    // A crescent (a disc with a bite out of it, traced along both circles so it stays round) with
    // two small z's rising from its open side.
    const QPointF disc(0.4, 0.6), bite(0.68, 0.4);
    const double r1 = 0.38, r2 = 0.3;
    const QPointF towards = bite - disc;
    const double d = std::hypot(towards.x(), towards.y());
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h = std::sqrt(r1 * r1 - a * a);
    const QPointF unit = towards / d, across(-unit.y(), unit.x());
    const QPointF first = disc + unit * a + across * h, second = disc + unit * a - across * h;
    QPainterPath crescent;
    crescent.moveTo(first);
    arc(crescent, disc, r1, angleOf(disc, first), angleOf(disc, second), angleOf(disc, bite), true);
    arc(crescent, bite, r2, angleOf(bite, second), angleOf(bite, first), angleOf(bite, disc), false);
    crescent.closeSubpath();
    QPainterPath zs;
    const auto z = [&zs](double x, double y, double side) {
        zs.moveTo(x, y);
        zs.lineTo(x + side, y);
        zs.lineTo(x, y + side);
        zs.lineTo(x + side, y + side);
    };
    z(0.66, 0.3, 0.16);
    z(0.84, 0.04, 0.14);
    return stretched(joined({crescent, outlined(zs, 0.06)}), {1.08, 1.0});
}

Symbol sparkle()
{
    // Four points with concave sides, taller than wide like a glint.
    QPainterPath p;
    p.moveTo(0.5, 0.0);
    p.cubicTo(0.56, 0.36, 0.64, 0.44, 1.0, 0.5);
    p.cubicTo(0.64, 0.56, 0.56, 0.64, 0.5, 1.0);
    p.cubicTo(0.44, 0.64, 0.36, 0.56, 0.0, 0.5);
    p.cubicTo(0.36, 0.44, 0.44, 0.36, 0.5, 0.0);
    p.closeSubpath();
    return stretched(p, {0.96, 1.12});
}

Symbol pawprint()
{
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    p.addEllipse(QPointF(0.11, 0.44), 0.1, 0.13);   // outer toes
    p.addEllipse(QPointF(0.89, 0.44), 0.1, 0.13);
    p.addEllipse(QPointF(0.32, 0.17), 0.11, 0.15);   // inner toes
    p.addEllipse(QPointF(0.68, 0.17), 0.11, 0.15);
    // The pad: a rounded triangle, broad at the bottom.
    p.moveTo(0.5, 0.5);
    p.cubicTo(0.64, 0.5, 0.8, 0.7, 0.8, 0.84);
    p.cubicTo(0.8, 0.95, 0.72, 1.0, 0.62, 1.0);
    p.cubicTo(0.56, 1.0, 0.54, 0.97, 0.5, 0.97);
    p.cubicTo(0.46, 0.97, 0.44, 1.0, 0.38, 1.0);
    p.cubicTo(0.28, 1.0, 0.2, 0.95, 0.2, 0.84);
    p.cubicTo(0.2, 0.7, 0.36, 0.5, 0.5, 0.5);
    p.closeSubpath();
    return stretched(p, {1.1, 1.04});
}

Symbol exclamationBubble()
{
    // A round speech bubble with its tail at the lower left; the mark is cut out of it.
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    QPainterPath bubble;
    bubble.addEllipse(QRectF(0.0, 0.0, 1.0, 0.86));
    QPainterPath tail;
    tail.moveTo(0.16, 0.62);
    tail.lineTo(0.06, 1.0);
    tail.lineTo(0.42, 0.8);
    tail.closeSubpath();
    p.addPath(bubble.united(tail));
    p.addRoundedRect(QRectF(0.44, 0.14, 0.12, 0.38), 0.06, 0.06);
    p.addEllipse(QPointF(0.5, 0.66), 0.07, 0.07);
    return stretched(p, {1.0, 1.0});
}

// A disc with a polygon cut out of it: under the odd-even rule the polygon is a hole.
Symbol discWithHole(std::initializer_list<QPointF> hole)
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(QRectF(0.0, 0.0, 1.0, 1.0));
    p.addPolygon(QPolygonF(QList<QPointF>(hole)));
    p.closeSubpath();
    return stretched(p, {1.0, 1.0});
}

Symbol plusCircle()
{
    constexpr double a = 0.45, b = 0.55, lo = 0.25, hi = 0.75;
    return discWithHole({{a, lo}, {b, lo}, {b, a}, {hi, a}, {hi, b}, {b, b}, {b, hi}, {a, hi}, {a, b}, {lo, b}, {lo, a}, {a, a}});
}

Symbol arrowDownCircleFill()
{
    return discWithHole({{0.45, 0.22}, {0.55, 0.22}, {0.55, 0.56}, {0.7, 0.45}, {0.76, 0.53}, {0.5, 0.78}, {0.24, 0.53}, {0.3, 0.45}, {0.45, 0.56}});
}

Symbol questionMark()
{
    // A hook over a dot.
    QPainterPath hook;
    hook.moveTo(0.16, 0.28);
    hook.cubicTo(0.16, 0.08, 0.34, 0.0, 0.5, 0.0);
    hook.cubicTo(0.7, 0.0, 0.86, 0.12, 0.86, 0.3);
    hook.cubicTo(0.86, 0.48, 0.5, 0.5, 0.5, 0.7);
    return stretched(joined({outlined(hook, 0.16), ellipse({0.5, 0.92}, 0.09, 0.09)}), {0.62, 1.0});
}

Symbol arrowUpAndDown()
{
    QPainterPath line;
    line.moveTo(0.5, 0.06);
    line.lineTo(0.5, 0.94);
    line.moveTo(0.22, 0.3);
    line.lineTo(0.5, 0.04);
    line.lineTo(0.78, 0.3);
    line.moveTo(0.22, 0.7);
    line.lineTo(0.5, 0.96);
    line.lineTo(0.78, 0.7);
    return stretched(outlined(line, 0.12), {0.7, 1.0});
}

Symbol circleLeftHalf()
{
    // A ring whose left half is filled: the inner disc is a hole, its left half fills again.
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(QRectF(0.0, 0.0, 1.0, 1.0));
    p.addEllipse(QRectF(0.09, 0.09, 0.82, 0.82));
    p.moveTo(0.5, 0.09);
    p.arcTo(QRectF(0.09, 0.09, 0.82, 0.82), 90, 180);
    p.closeSubpath();
    return stretched(p, {1.0, 1.0});
}

Symbol sparkles()
{
    // One large glint with two small ones beside it.
    const QPainterPath glint = sparkle().path;   // in a 0.96 × 1.12 box
    const auto placed = [&glint](double x, double y, double scale) {
        return QTransform().translate(x, y).scale(scale / 1.12, scale / 1.12).map(glint);
    };
    return stretched(joined({placed(0.0, 0.22, 0.78), placed(0.62, 0.0, 0.38), placed(0.7, 0.58, 0.3)}), {1.0, 1.0});
}

Symbol sunrise()
{
    // Half a sun on the horizon with its rays and an arrow rising over it.
    QPainterPath sun;
    sun.moveTo(0.22, 0.76);
    sun.arcTo(QRectF(0.22, 0.48, 0.56, 0.56), 180, -180);
    sun.closeSubpath();
    QPainterPath rays;
    for (const double angle : {160.0, 125.0, 55.0, 20.0}) {
        const double a = angle * M_PI / 180;
        rays.moveTo(0.5 + 0.38 * std::cos(a), 0.76 - 0.38 * std::sin(a));
        rays.lineTo(0.5 + 0.48 * std::cos(a), 0.76 - 0.48 * std::sin(a));
    }
    rays.moveTo(0.04, 0.9);
    rays.lineTo(0.96, 0.9);
    rays.moveTo(0.5, 0.3);
    rays.lineTo(0.5, 0.04);
    rays.moveTo(0.38, 0.16);
    rays.lineTo(0.5, 0.04);
    rays.lineTo(0.62, 0.16);
    return stretched(joined({sun, outlined(rays, 0.08)}), {1.1, 1.0});
}

Symbol circleDotted()
{
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    constexpr int dots = 12;
    for (int i = 0; i < dots; ++i) {
        const double a = 2 * M_PI * i / dots;
        p.addEllipse(QPointF(0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a)), 0.055, 0.055);
    }
    return stretched(p, {1.0, 1.0});
}

Symbol circleFill()
{
    return stretched(ellipse({0.5, 0.5}, 0.5, 0.5), {1.0, 1.0});
}


// The symbols of the Petting and Account tabs.

QPainterPath raisedHand()
{
    // An open palm with four fingers up and the thumb out to the side.
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    p.addRoundedRect(QRectF(0.26, 0.42, 0.5, 0.52), 0.2, 0.2);
    for (const double x : {0.26, 0.39, 0.52, 0.65})
        p.addRoundedRect(QRectF(x, 0.06 + std::abs(x - 0.45) * 0.3, 0.11, 0.5), 0.055, 0.055);
    QPainterPath thumb;
    thumb.moveTo(0.32, 0.7);
    thumb.lineTo(0.12, 0.46);
    p.addPath(outlined(thumb, 0.13));
    return p;
}

Symbol handRaised()
{
    return stretched(raisedHand(), {0.9, 1.0});
}

Symbol handRaisedSlash()
{
    QPainterPath slash;
    slash.moveTo(0.06, 0.06);
    slash.lineTo(0.94, 0.94);
    const QPainterPath cut = outlined(slash, 0.2);
    return stretched(raisedHand().subtracted(cut).united(outlined(slash, 0.08)), {0.9, 1.0});
}

Symbol cursorMotion()
{
    // A pointer arrow with three short lines trailing behind it.
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF(QList<QPointF>{{0.42, 0.04}, {0.96, 0.56}, {0.7, 0.58}, {0.84, 0.88}, {0.74, 0.93}, {0.6, 0.63}, {0.42, 0.8}}));
    arrow.closeSubpath();
    QPainterPath lines;
    for (const auto& [y, from] : {std::pair{0.3, 0.14}, std::pair{0.5, 0.04}, std::pair{0.7, 0.14}}) {
        lines.moveTo(from, y);
        lines.lineTo(0.3, y);
    }
    return stretched(joined({arrow, outlined(lines, 0.08)}), {1.1, 1.0});
}

Symbol cameraFill()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.0, 0.24, 1.0, 0.66), 0.14, 0.14);
    QPainterPath bump;
    bump.addRoundedRect(QRectF(0.3, 0.1, 0.4, 0.2), 0.06, 0.06);
    QPainterPath lens;
    lens.addEllipse(QPointF(0.5, 0.57), 0.2, 0.2);
    QPainterPath eye;
    eye.addEllipse(QPointF(0.5, 0.57), 0.12, 0.12);
    return stretched(body.united(bump).subtracted(lens).united(eye), {1.2, 1.0});
}

Symbol videoSlash()
{
    // A film camera, its body and its lens hood to the right, struck through.
    QPainterPath camera;
    camera.addRoundedRect(QRectF(0.0, 0.2, 0.68, 0.6), 0.14, 0.14);
    camera.addPolygon(QPolygonF(QList<QPointF>{{0.74, 0.42}, {1.0, 0.24}, {1.0, 0.76}, {0.74, 0.58}}));
    camera.closeSubpath();
    camera.setFillRule(Qt::WindingFill);
    QPainterPath slash;
    slash.moveTo(0.08, 0.02);
    slash.lineTo(0.9, 0.98);
    return stretched(camera.subtracted(outlined(slash, 0.2)).united(outlined(slash, 0.08)), {1.3, 1.0});
}

Symbol photoFill()
{
    // A framed picture of a hill under the sun, both cut out of the frame.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.0, 0.08, 1.0, 0.84), 0.14, 0.14);
    QPainterPath hill;
    hill.addPolygon(QPolygonF(QList<QPointF>{{0.12, 0.8}, {0.4, 0.44}, {0.58, 0.64}, {0.7, 0.52}, {0.88, 0.8}}));
    hill.closeSubpath();
    QPainterPath sun;
    sun.addEllipse(QPointF(0.72, 0.3), 0.09, 0.09);
    return stretched(frame.subtracted(hill).subtracted(sun), {1.2, 1.0});
}

QPainterPath speaker()
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>{{0.0, 0.34}, {0.2, 0.34}, {0.46, 0.08}, {0.46, 0.92}, {0.2, 0.66}, {0.0, 0.66}}));
    p.closeSubpath();
    return p;
}

Symbol speakerFill()
{
    return stretched(speaker(), {0.5, 1.0});
}

Symbol speakerWaves()
{
    QPainterPath waves;
    for (const double r : {0.18, 0.33, 0.48}) {
        waves.arcMoveTo(QRectF(0.5 - r, 0.5 - r, 2 * r, 2 * r), 50);
        waves.arcTo(QRectF(0.5 - r, 0.5 - r, 2 * r, 2 * r), 50, -100);
    }
    return stretched(joined({speaker(), QTransform().translate(0.04, 0).map(outlined(waves, 0.075))}), {1.1, 1.0});
}

Symbol sunMax()
{
    QPainterPath rays;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        rays.moveTo(0.5 + 0.34 * std::cos(a), 0.5 + 0.34 * std::sin(a));
        rays.lineTo(0.5 + 0.46 * std::cos(a), 0.5 + 0.46 * std::sin(a));
    }
    return stretched(joined({ellipse({0.5, 0.5}, 0.24, 0.24), outlined(rays, 0.09)}), {1.0, 1.0});
}

Symbol checkmarkCircle()
{
    return discWithHole({{0.24, 0.5}, {0.31, 0.43}, {0.44, 0.56}, {0.69, 0.31}, {0.76, 0.38}, {0.44, 0.7}});
}

Symbol at()
{
    // A ring round a small ring, the tail of the inner one running out to the right.
    QPainterPath line;
    line.addEllipse(QPointF(0.5, 0.5), 0.17, 0.17);
    line.moveTo(0.67, 0.34);
    line.lineTo(0.67, 0.6);
    line.cubicTo(0.67, 0.74, 0.92, 0.74, 0.92, 0.5);
    line.arcTo(QRectF(0.08, 0.08, 0.84, 0.84), 0, 300);
    return stretched(outlined(line, 0.09), {1.0, 1.0});
}

Symbol envelopeFill()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.0, 0.14, 1.0, 0.72), 0.1, 0.1);
    QPainterPath flap;
    flap.moveTo(0.06, 0.22);
    flap.lineTo(0.5, 0.56);
    flap.lineTo(0.94, 0.22);
    return stretched(body.subtracted(outlined(flap, 0.07)), {1.25, 1.0});
}

Symbol infoCircle()
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(QRectF(0.0, 0.0, 1.0, 1.0));
    p.addRoundedRect(QRectF(0.44, 0.42, 0.12, 0.36), 0.06, 0.06);
    p.addEllipse(QPointF(0.5, 0.27), 0.075, 0.075);
    return stretched(p, {1.0, 1.0});
}

Symbol laptop()
{
    QPainterPath screen;
    screen.setFillRule(Qt::OddEvenFill);
    screen.addRoundedRect(QRectF(0.12, 0.1, 0.76, 0.62), 0.06, 0.06);
    screen.addRect(QRectF(0.19, 0.17, 0.62, 0.48));
    QPainterPath base;
    base.addRoundedRect(QRectF(0.0, 0.78, 1.0, 0.1), 0.05, 0.05);
    return stretched(joined({screen, base}), {1.4, 1.0});
}

// A head over rounded shoulders, in the unit square: the shoulders are the top half of a
// rounded box twice their height.
QPainterPath person(QPointF head, double headRadius, QRectF shoulders)
{
    QPainterPath box;
    box.addRoundedRect(QRectF(shoulders.left(), shoulders.top(), shoulders.width(), 2 * shoulders.height()), shoulders.width() * 0.42,
                       shoulders.height() * 0.9);
    QPainterPath visible;
    visible.addRect(shoulders);
    return joined({ellipse(head, headRadius, headRadius), box.intersected(visible)});
}

Symbol person2()
{
    // Two people, the one behind peeking out to the right of the one in front, a thin gap
    // between them.
    const QPainterPath front = person({0.36, 0.27}, 0.18, QRectF(0.04, 0.56, 0.64, 0.4));
    const QPainterPath back = person({0.74, 0.25}, 0.15, QRectF(0.5, 0.5, 0.5, 0.36));
    const QPainterPath gap = person({0.36, 0.27}, 0.24, QRectF(-0.02, 0.5, 0.76, 0.5));
    return stretched(joined({front, back.subtracted(gap)}), {1.25, 1.0});
}

Symbol personCropCircle()
{
    // A disc with a person cut out of it, the shoulders reaching the rim.
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 1, 1));
    const QPainterPath cut = person({0.5, 0.37}, 0.17, QRectF(0.17, 0.63, 0.66, 0.4)).intersected(ellipse({0.5, 0.5}, 0.43, 0.43));
    return stretched(disc.subtracted(cut), {1.0, 1.0});
}

Symbol catFace()
{
    // A round head with two pointed ears; eyes and nose are cut out of it.
    QPainterPath head;
    head.addEllipse(QRectF(0.04, 0.22, 0.92, 0.76));
    QPainterPath ears;
    ears.moveTo(0.08, 0.52);
    ears.lineTo(0.1, 0.0);
    ears.lineTo(0.42, 0.26);
    ears.closeSubpath();
    ears.moveTo(0.92, 0.52);
    ears.lineTo(0.9, 0.0);
    ears.lineTo(0.58, 0.26);
    ears.closeSubpath();
    QPainterPath face;
    face.addEllipse(QPointF(0.33, 0.56), 0.07, 0.09);
    face.addEllipse(QPointF(0.67, 0.56), 0.07, 0.09);
    face.moveTo(0.43, 0.72);
    face.lineTo(0.57, 0.72);
    face.lineTo(0.5, 0.8);
    face.closeSubpath();
    return stretched(head.united(ears).subtracted(face), {1.05, 1.0});
}

Symbol dogFace()
{
    // A broad head with long ears hanging at its sides and a muzzle below; eyes and nose cut out.
    QPainterPath head;
    head.addRoundedRect(QRectF(0.2, 0.06, 0.6, 0.7), 0.28, 0.28);
    head.addEllipse(QRectF(0.3, 0.52, 0.4, 0.42));
    QPainterPath ears;
    ears.addEllipse(QRectF(0.0, 0.1, 0.26, 0.56));
    ears.addEllipse(QRectF(0.74, 0.1, 0.26, 0.56));
    QPainterPath face;
    face.addEllipse(QPointF(0.38, 0.42), 0.06, 0.07);
    face.addEllipse(QPointF(0.62, 0.42), 0.06, 0.07);
    face.addEllipse(QPointF(0.5, 0.66), 0.09, 0.065);
    QPainterPath filled = head.united(ears);
    return stretched(filled.subtracted(face), {1.1, 1.0});
}

Symbol ellipsis()
{
    // Round dots in a box four times as wide as high: the unit square's y is stretched less.
    constexpr double r = 0.11, ry = r * 4;
    return stretched(joined({ellipse({r, 0.5}, r, ry), ellipse({0.5, 0.5}, r, ry), ellipse({1 - r, 0.5}, r, ry)}), {1.0, 0.25});
}

Symbol chevronRight()
{
    QPainterPath line;
    line.moveTo(0.2, 0.08);
    line.lineTo(0.8, 0.5);
    line.lineTo(0.2, 0.92);
    return stretched(outlined(line, 0.2), {0.55, 1.0});
}

Symbol clockFace()
{
    // A ring with its hands, drawn as lines so that heavier weights thicken it like the others.
    QPainterPath line;
    line.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
    line.moveTo(0.5, 0.24);
    line.lineTo(0.5, 0.5);
    line.lineTo(0.7, 0.62);
    return stretched(outlined(line, 0.1), {1.0, 1.0});
}

Symbol crown()
{
    QPainterPath p;
    p.moveTo(0.04, 0.2);
    p.lineTo(0.3, 0.48);
    p.lineTo(0.5, 0.08);
    p.lineTo(0.7, 0.48);
    p.lineTo(0.96, 0.2);
    p.lineTo(0.86, 0.78);
    p.lineTo(0.14, 0.78);
    p.closeSubpath();
    QPainterPath band;
    band.addRoundedRect(QRectF(0.14, 0.84, 0.72, 0.12), 0.04, 0.04);
    return stretched(joined({p, band}), {1.2, 1.0});
}

}   // namespace

std::optional<Symbol> Symbols::named(const QString& name)
{
    static constexpr std::pair<const char*, Symbol (*)()> table[] = {
        {"heart.fill", heart},
        {"heart", heartOutline},
        {"plus", plus},
        {"eye.fill", eye},
        {"waveform", waveform},
        {"hand.draw", handDraw},
        {"exclamationmark.circle.fill", exclamationCircle},
        {"arrow.down.circle", arrowDownCircle},
        {"moon.zzz.fill", moonZzz},
        {"sparkle", sparkle},
        {"pawprint.fill", pawprint},
        {"exclamationmark.bubble.fill", exclamationBubble},
        {"plus.circle.fill", plusCircle},
        {"arrow.down.circle.fill", arrowDownCircleFill},
        {"questionmark", questionMark},
        {"arrow.up.and.down", arrowUpAndDown},
        {"circle.lefthalf.filled", circleLeftHalf},
        {"sparkles", sparkles},
        {"sunrise.fill", sunrise},
        {"circle.dotted", circleDotted},
        {"circle.fill", circleFill},
        {"hand.raised.fill", handRaised},
        {"hand.raised.slash", handRaisedSlash},
        {"hand.raised.slash.fill", handRaisedSlash},
        {"cursorarrow.motionlines", cursorMotion},
        {"camera.fill", cameraFill},
        {"video.slash.fill", videoSlash},
        {"photo.fill", photoFill},
        {"speaker.fill", speakerFill},
        {"speaker.wave.3.fill", speakerWaves},
        {"sun.max.fill", sunMax},
        {"checkmark.circle.fill", checkmarkCircle},
        {"at", at},
        {"envelope.fill", envelopeFill},
        {"info.circle.fill", infoCircle},
        {"laptopcomputer", laptop},
        {"person.2.fill", person2},
        {"person.crop.circle.fill", personCropCircle},
        {"cat.fill", catFace},
        {"dog.fill", dogFace},
        {"ellipsis", ellipsis},
        {"chevron.right", chevronRight},
        {"clock", clockFace},
        {"crown", crown},
    };
    for (const auto& [key, make] : table)
        if (name == QLatin1String(key))
            return make();
    return std::nullopt;
}

void Symbols::paint(QPainter& painter, const Symbol& symbol, QPointF centre, double pointSize, QFont::Weight weight,
                    const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre - QPointF(symbol.size.width(), symbol.size.height()) * pointSize / 2);
    painter.scale(pointSize, pointSize);
    painter.setBrush(colour);
    painter.setPen(weightPen(weight, colour));
    painter.drawPath(symbol.path);
    painter.restore();
}

QPen Symbols::weightPen(QFont::Weight weight, const QColor& colour)
{
    const double thicken = std::max(0, static_cast<int>(weight) - QFont::Normal) / 6000.0;
    return thicken > 0 ? QPen(colour, thicken, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen);
}
