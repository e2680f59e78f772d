#include "App/Menu/PreviewStage.h"

#include <QPainter>

PreviewStage::PreviewStage(Theme& theme, QSize size, QWidget* parent) : QWidget(parent), m_theme(theme)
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
    painter.drawEllipse(QRectF((width() - 52) / 2.0, height() - 8, 52, 8));
}
