/*
 * Turns a detected pose into what is painted over the mirrored live picture. The dots and the
 * choice of half mirror x in the same way, so both agree with what the user sees. One number,
 * side, slides the outline's frame across and flips its shape. Nothing is kept between calls.
 */
#include "App/Capture/HandGuideOverlay.h"

#include "App/Capture/HandOutline.h"
#include "App/Look/Theme.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

QPointF HandGuideOverlay::viewPoint(QPointF point, QSizeF box)
{
    return {(1 - point.x()) * box.width(), (1 - point.y()) * box.height()};
}

// A missing wrist counts as the box's right edge and so fails the test, as does one exactly in the
// middle. In a box 400 wide, a wrist at x = 0.7 lands at 120, under 200, and gives left.
bool HandGuideOverlay::onLeft(const std::optional<HandGuide::Pose>& pose, QSizeF box)
{
    const std::optional<QPointF> wrist = pose ? pose->point(HandGuide::Joint::wrist) : std::nullopt;
    const double wristX = wrist ? box.width() * (1 - wrist->x()) : box.width();
    return wristX < box.width() / 2;
}

QRectF HandGuideOverlay::outlineFrame(QSizeF box, double side)
{
    // Both sizes come from the height, so the hand keeps its proportions whatever the box's width.
    const QSizeF size(outlineWidth * box.height(), outlineHeight * box.height());
    const double centreX = box.width() * (rightCentre + (leftCentre - rightCentre) * side);
    return {QPointF(centreX - size.width() / 2, box.height() / 2 - size.height() / 2), size};
}

std::vector<HandGuideOverlay::Dot> HandGuideOverlay::dots(const std::optional<HandGuide::Pose>& pose, QSizeF box)
{
    std::vector<Dot> found;
    if (!pose)
        return found;
    for (const HandGuide::Joint joint : dotted)
        if (const std::optional<QPointF> p = pose->point(joint))
            found.push_back({joint, viewPoint(*p, box)});
    return found;
}

void HandGuideOverlay::paint(QPainter& painter, QSizeF box, const std::optional<HandGuide::Pose>& pose, bool ready, double side,
                             const Theme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = outlineFrame(box, side);
    // The flip is a horizontal scale about the frame's centre, through nothing at half way; the
    // path is transformed rather than the painter so that the line keeps its width and dashes.
    const QPointF centre = frame.center();
    // The left factor applies first: centre to origin, scale, back. A side of 0 scales by 1, 0.25
    // by 0.5 and 1 by -1, the full mirror.
    const QTransform flip = QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(1 - 2 * side, 1)
                          * QTransform::fromTranslate(centre.x(), centre.y());
    // The thumb is asked for on the right whatever the side, since flip does the mirroring.
    const QPainterPath outline = flip.map(HandOutline::path(frame, false));
    const QColor colour = ready ? theme.colour(Theme::mint) : QColor::fromRgbF(1, 1, 1, 0.85f);

    // A soft black shadow of 35 % round the line, in widening strokes.
    for (const double spread : {6.0, 4.0, 2.0}) {
        // Widths 9, 7 and 5 at a third of the opacity each overlap most beside the line, so the
        // shadow fades outwards.
        QPen shadow(QColor::fromRgbF(0, 0, 0, 0.35f / 3), lineWidth + spread, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(outline, shadow);
    }
    QPen pen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    if (!ready)
        pen.setDashPattern({dash / lineWidth, gap / lineWidth});   // Qt counts dashes in line widths
    painter.strokePath(outline, pen);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ready ? theme.colour(Theme::mint) : QColor(Qt::white));
    for (const Dot& dot : dots(pose, box))
        painter.drawEllipse(dot.centre, dotSide / 2, dotSide / 2);
    painter.restore();
}
