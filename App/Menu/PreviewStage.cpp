/*
 * Paints one flat ellipse in faint ink on a widget of fixed size, again whenever the theme's
 * appearance changes.
 */
#include "App/Menu/PreviewStage.h"

#include <QPainter>

PreviewStage::PreviewStage(Theme& theme, QSize size, QSizeF ground, double lift, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_ground(ground), m_lift(lift)
{
    setFixedSize(size);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void PreviewStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.colour(Theme::ink, 0.1));
    // Centred across, measured up from the bottom edge: a 52 by 8 ground with no lift on a 100 by
    // 80 stage starts at (24, 72).
    painter.drawEllipse(QRectF((width() - m_ground.width()) / 2, height() - m_lift - m_ground.height(), m_ground.width(), m_ground.height()));
}
