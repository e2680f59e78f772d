/*
 * Looks its symbol up once when built, then paints an optional circle and the symbol over it,
 * reading the theme's colours on each paint.
 */
#include "App/Controls/SymbolIcon.h"

#include <QPainter>

SymbolIcon::SymbolIcon(Theme& theme, const QString& name, Look look, QSize frame, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_symbol(Symbols::named(name)), m_look(look)
{
    setFixedSize(frame);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look.circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.colour(*m_look.circle));
        painter.drawEllipse(QRectF(rect()));
    }
    const QPointF centre = QRectF(rect()).center();
    // Turns the painter about the frame's centre, not its top left corner. The circle is already
    // drawn, so only the symbol turns.
    if (m_look.angle != 0) {
        painter.translate(centre);
        painter.rotate(m_look.angle);
        painter.translate(-centre);
    }
    // A name that finds no symbol still leaves the circle.
    if (m_symbol)
        Symbols::paint(painter, *m_symbol, centre, m_look.size, m_look.weight, m_theme.colour(m_look.colour));
}
