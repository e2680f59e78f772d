/*
 * Mutes a copy of an image once on construction, then paints it scaled to the widget.
 */
#include "App/Menu/PromptPortrait.h"

#include "App/Drawing/ImageFilters.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PromptPortrait::PromptPortrait(const QImage& image, int height, QWidget* parent) : QWidget(parent), m_image(image)
{
    ImageFilters::saturate(m_image, 0.2);
    // Keeps the proportions, rounding up: 30 by 40 at height 50 gives 37.5, so 38. The max avoids
    // dividing by zero for a null image.
    setFixedSize(int(std::ceil(image.width() * double(height) / std::max(1, image.height()))), height);
}

void PromptPortrait::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.8);
    painter.drawImage(QRectF(rect()), m_image);
}
