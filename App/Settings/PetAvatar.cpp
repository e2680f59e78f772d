/*
 * Paints one image, scaled whole into a circle, on a widget whose size is fixed at construction.
 * The wash colour is read from the theme at paint time, so an appearance change needs only a
 * repaint.
 */
#include "App/Settings/PetAvatar.h"

#include <QPainter>
#include <QPainterPath>

PetAvatar::PetAvatar(Theme& theme, QImage image, int size, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_image(std::move(image)), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName({});
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void PetAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    painter.fillPath(circle, m_theme.colour(Theme::wash));
    if (m_image.isNull())
        return;
    // A 72 by 36 image at size 40 gets a 36 by 36 box and is drawn 36 by 18.
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(box.center());
    painter.drawImage(target, m_image);
}
