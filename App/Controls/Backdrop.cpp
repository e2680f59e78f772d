/*
 * Paints a disc filling the widget's fixed square, reading the theme's colours on each paint so
 * that an appearance change needs only a repaint.
 */
#include "App/Controls/Backdrop.h"

#include "App/Look/WarmShadow.h"

#include <QLinearGradient>
#include <QPainter>

Backdrop::Backdrop(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    addWarmShadow(*this, 0.12, 10, 4);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs upwards: position 0 is the bottom edge, y = 128, and position 1 the top, y = 0.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, m_theme.colour(Theme::wash));
    gradient.setColorAt(1, m_theme.colour(Theme::surface));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
}
