/*
 * Paints either a one-pixel line or a vertical gradient, looking the colours up at each paint, so
 * an appearance change needs only a repaint.
 */
#include "App/Menu/MenuBacking.h"

#include <QLinearGradient>
#include <QPainter>

MenuBacking::MenuBacking(Theme& theme, Kind kind, QWidget* parent) : QWidget(parent), m_theme(theme), m_kind(kind)
{
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void MenuBacking::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_kind == Kind::topLine) {
        // Nothing below the first pixel row is painted, so the parent's ground shows there.
        painter.fillRect(QRect(0, 0, width(), 1), m_theme.colour(Theme::line));
        return;
    }
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, m_theme.colour(Theme::wash));
    fade.setColorAt(1, m_theme.colour(Theme::paper));
    painter.fillRect(rect(), fade);
}
