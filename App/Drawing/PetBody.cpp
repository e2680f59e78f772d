/*
 * Renders a body once and hands the kept copy back while picture, size and gloom step stay the
 * same.
 */
#include "App/Drawing/PetBody.h"

#include "App/Drawing/BodyDrawing.h"
#include "App/Drawing/Canvas.h"

#include <QPainter>

#include <cmath>

int PetBody::gloomStep(double gloom)
{
    // A gloom of 0.25 is 12.5 steps and gives 13; NaN and infinity give 0.
    return std::isfinite(gloom) ? static_cast<int>(std::round(gloom * gloomSteps)) : 0;
}

std::optional<PetBody::Rendered> PetBody::image(const PetSprite& sprite, double height, double gloom)
{
    const QSizeF size = PetDrawing::bodySize(sprite.image, height);
    const int step = gloomStep(gloom);
    for (const Rendered& kept : m_kept)
        if (kept.source.cacheKey() == sprite.image.cacheKey() && kept.size.width() == size.width()
            && kept.size.height() == size.height() && kept.gloom == step)
            return kept;

    QImage image = PetDrawing::canvas(size + QSizeF(2 * margin, 2 * margin), scale);
    if (image.isNull())
        return std::nullopt;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Drawn with the rounded gloom, so the kept body suits whichever gloom falls on that step:
        // 0.25 is drawn as 13 / 50 = 0.26.
        PetDrawing::drawBody(painter, sprite, QRectF(QPointF(margin, margin), size), step / gloomSteps);
    }
    m_kept.push_front({image, sprite.image, size, step, PetDrawing::visiblePixels(image)});
    if (m_kept.size() > capacity)
        m_kept.pop_back();
    return m_kept.front();
}
