/*
 * Works out the body's size and paints the body, gloom included, into a rectangle the caller
 * gives. drawBody renders the picture with its shade or frame into a transparent layer at the
 * painter's resolution, runs the shadow and gloom filters over that layer, then puts it on the
 * painter in strips. The layer reaches 8 points past the rectangle so that the shadow has room to
 * fall.
 */
#include "App/Drawing/BodyDrawing.h"

#include "App/Drawing/Canvas.h"
#include "App/Drawing/ImageFilters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double widthCapFactor = 2.2;
constexpr double widthCapFloor = 240;
constexpr double widthCapInset = 16;

constexpr double photoCorner = 12;
constexpr double bodyShadowAlpha = 0.35;
constexpr double shadowRadius = 3;   // points
constexpr double shadowDrop = 2;     // points downwards
constexpr double layerMargin = 8;    // points around a layer for its shadow

const QColor shadeColour = QColor::fromRgbF(0.24f, 0.26f, 0.38f);

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

}   // namespace

namespace PetDrawing {

QSizeF bodySize(const QImage& picture, double petHeight)
{
    // A picture of fewer than two rows counts as one pixel high, so a null image gives width 0
    // instead of a division by zero.
    const double pixelHeight = picture.height() < 2 ? 1 : picture.height();
    const double aspect = picture.width() / pixelHeight;
    // For a height of 100 the cap is max(220, 240) − 16 = 224, so a picture three times as wide as
    // high becomes 224 by about 74.7.
    const double cap = std::max(widthCapFactor * petHeight, widthCapFloor) - widthCapInset;
    if (petHeight * aspect > cap)
        return {cap, cap / aspect};
    return {petHeight * aspect, petHeight};
}

void shade(QPainter& painter, const QRectF& rect, double gloom)
{
    // Written as a negation so that a NaN gloom is turned away too.
    if (!(gloom > 0))
        return;
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()),
                             QPointF(rect.center().x(), rect.top() + 0.6 * rect.height()));
    gradient.setColorAt(0, withAlpha(shadeColour, 0.55 * gloom));
    gradient.setColorAt(1, withAlpha(shadeColour, 0));
    painter.fillRect(rect, gradient);
}

void drawBody(QPainter& painter, const PetSprite& sprite, const QRectF& rect, double gloom)
{
    // Drawn into a layer first, as the filters and the shadow apply to all of it.
    const QRectF area = rect.adjusted(-layerMargin, -layerMargin, layerMargin, layerMargin);
    QImage layer = canvas(area.size(), deviceScale(painter));
    if (layer.isNull())
        return;
    const double scale = layer.devicePixelRatio();
    {
        QPainter l(&layer);
        l.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        l.translate(-area.topLeft());
        if (sprite.isCutout) {
            l.drawImage(rect, sprite.image);
            // SourceAtop keeps the layer's alpha, so the shade tints the cut-out and not the
            // transparent area around it.
            l.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            shade(l, rect, gloom);
        } else {
            QPainterPath frame;
            frame.addRoundedRect(rect, photoCorner, photoCorner);
            l.fillPath(frame.translated(0, shadowDrop), withAlpha(Qt::black, 0.3));
            l.save();
            l.setClipPath(frame);
            l.drawImage(rect, sprite.image);
            shade(l, rect, gloom);
            l.restore();
            // Stroked once the clip is lifted: the 3-point line is centred on the edge, and the
            // clip would cut off its outer half.
            l.strokePath(frame, QPen(withAlpha(Qt::white, 0.85), 3));
        }
    }
    if (sprite.isCutout)
        layer = ImageFilters::withShadow(layer, withAlpha(Qt::black, bodyShadowAlpha), shadowRadius * scale,
                                         QPointF(0, shadowDrop * scale));
    if (gloom > 0) {
        ImageFilters::saturate(layer, 1 - 0.85 * gloom);
        ImageFilters::brighten(layer, -0.06 * gloom);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImageInStrips(painter, area, layer);
    painter.restore();
}

}   // namespace PetDrawing
