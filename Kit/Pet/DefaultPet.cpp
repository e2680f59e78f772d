/*
 * Paints a fixed list of filled shapes and strokes, given in design units, through a transform
 * that scales and flips them onto a transparent bitmap, and then crops the result. Each shape
 * covers what was painted before it, so the order of the calls in draw() is the stacking order.
 * Each call has its own bitmap and painter, and the colours are constants.
 */
#include "Kit/Pet/DefaultPet.h"

#include "Kit/Pet/PetCutout.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <numbers>

namespace DefaultPet {

namespace {

// The design box is 100 × 100 units, origin at the bottom left, y upwards.
constexpr double designSide = 100;

// Channels run from 0 to 1; an alpha below 1, as in blush, lets the fur below show through.
struct Rgba {
    float red, green, blue, alpha;
    [[nodiscard]] QColor colour() const { return QColor::fromRgbF(red, green, blue, alpha); }
};
constexpr Rgba fur{0.95f, 0.62f, 0.30f, 1};
constexpr Rgba darkFur{0.78f, 0.43f, 0.18f, 1};
constexpr Rgba cream{1, 0.90f, 0.78f, 1};
constexpr Rgba ink{0.18f, 0.12f, 0.10f, 1};
constexpr Rgba pink{0.96f, 0.55f, 0.60f, 1};
constexpr Rgba blush{0.98f, 0.50f, 0.50f, 0.35f};
constexpr Rgba whisker{1, 1, 1, 0.9f};

// An ellipse inscribed in (left, bottom, width, height).
void fillEllipse(QPainter& p, const Rgba& colour, double left, double bottom, double width, double height)
{
    QPainterPath path;
    path.addEllipse(QRectF(left, bottom, width, height));
    p.fillPath(path, colour.colour());
}

// The corners may run either way round: the left and right ears are mirror images, and both fill.
void fillTriangle(QPainter& p, const Rgba& colour, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, colour.colour());
}

// The width is in design units too, so the tail's 8 become 16 pixels at a size of 200.
void stroke(QPainter& p, const QPainterPath& path, const Rgba& colour, double width)
{
    p.strokePath(path, QPen(colour.colour(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Counter-clockwise (angles growing, y up) from `start` to `end`, in radians.
void strokeArc(QPainter& p, QPointF centre, double radius, double start, double end, const Rgba& colour, double width)
{
    // Qt measures angles in degrees with y down; under the flipped transform a negated angle runs
    // the way it does in the design box.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // An end at or below the start wraps round: the mouth runs from pi to 0, so its sweep of -pi
    // becomes pi, the lower half circle.
    double sweep = end - start;
    if (sweep <= 0)
        sweep += 2 * std::numbers::pi;
    QPainterPath path;
    // Moving to the arc's start first keeps arcTo from drawing a line to it. The eyes' 0.1 pi to
    // 0.9 pi become a start of -18 and a sweep of -144 degrees, an arch above the centre.
    path.arcMoveTo(box, -start * 180 / std::numbers::pi);
    path.arcTo(box, -start * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
    stroke(p, path, colour, width);
}

void strokeLines(QPainter& p, std::initializer_list<std::pair<QPointF, QPointF>> lines, const Rgba& colour, double width)
{
    QPainterPath path;
    for (const auto& [from, to] : lines) {
        path.moveTo(from);
        path.lineTo(to);
    }
    stroke(p, path, colour, width);
}

void draw(QPainter& p)
{
    constexpr double pi = std::numbers::pi;
    // The tail comes first so that the body hides its root at (66, 8).
    QPainterPath tail(QPointF(66, 8));
    tail.cubicTo(QPointF(86, 6), QPointF(94, 20), QPointF(88, 34));
    stroke(p, tail, fur, 8);
    fillEllipse(p, fur, 22, 2, 56, 50);     // body
    fillEllipse(p, cream, 36, 4, 28, 30);   // belly
    fillEllipse(p, cream, 33, 1, 13, 8);    // paws
    fillEllipse(p, cream, 54, 1, 13, 8);
    fillTriangle(p, fur, {21, 72}, {27, 94}, {41, 80});   // ears, outer then inner
    fillTriangle(p, pink, {25, 75}, {29, 87}, {36, 80});
    fillTriangle(p, fur, {79, 72}, {73, 94}, {59, 80});
    fillTriangle(p, pink, {75, 75}, {71, 87}, {64, 80});
    // Painted over the ears' inner corners, such as (41, 80), and over the top of the body.
    fillEllipse(p, fur, 20, 40, 60, 46);   // head
    strokeLines(p, {{{44, 85}, {44, 78}}, {{50, 85}, {50, 78}}, {{56, 85}, {56, 78}}}, darkFur, 2.4);
    fillEllipse(p, cream, 37, 45, 26, 17);   // muzzle
    strokeArc(p, {38, 66}, 4.5, 0.1 * pi, 0.9 * pi, ink, 2.6);   // closed, smiling eyes
    strokeArc(p, {62, 66}, 4.5, 0.1 * pi, 0.9 * pi, ink, 2.6);
    fillTriangle(p, pink, {47, 58}, {53, 58}, {50, 54.5});   // nose
    strokeArc(p, {47.5, 53}, 2.5, pi, 0, ink, 1.6);          // mouth: two lower half circles
    strokeArc(p, {52.5, 53}, 2.5, pi, 0, ink, 1.6);
    fillEllipse(p, blush, 27, 52, 8, 5);   // cheeks
    fillEllipse(p, blush, 65, 52, 8, 5);
    strokeLines(p, {{{36, 55}, {16, 58}}, {{64, 55}, {84, 58}}, {{36, 52}, {16, 51}}, {{64, 52}, {84, 51}}}, whisker, 1);
}

}   // namespace

std::optional<QImage> image(int size)
{
    if (size <= 0)
        return std::nullopt;
    QImage bitmap(size, size, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the bitmap is read for the crop.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Puts the origin at the bottom left: at size 200 the design point (0, 100) lands on pixel
        // position (0, 0).
        painter.translate(0, size);
        painter.scale(size / designSide, -size / designSide);
        draw(painter);
    }
    if (const std::optional<QImage> crop = PetCutout::cropToOpaque(bitmap, 8))
        return crop;
    return bitmap;
}

}   // namespace DefaultPet
