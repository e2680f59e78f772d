/*
 * Fills a widget fixed at height 1 but free to widen, and repaints it when the theme's appearance
 * changes.
 */
#include "App/Controls/Divider.h"

#include <QPainter>

Divider::Divider(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_theme.colour(Theme::line));
}
