/*
 * Draws an arc whose angle comes straight from a looping animation, with each new value asking for
 * a repaint. Showing the widget starts the animation and hiding it stops it, so a hidden spinner
 * causes no ticks.
 */
#include "App/Controls/Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

void Spinner::paintArc(QPainter& painter, QPointF centre, double angle, const QColor& colour)
{
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF arc(centre - QPointF(side, side) / 2, QSizeF(side, side));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes a
    // growing angle turn clockwise: 90 becomes -1440.
    painter.drawArc(arc, int(-angle * 16), 270 * 16);
}

Spinner::Spinner(Theme& theme, int leastHeight, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_leastHeight(leastHeight), m_turn(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(turnMs);
    // Loops until stopped; 0 and 360 draw the same arc, so the restart does not show.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize Spinner::sizeHint() const
{
    // The 2-wide pen makes the arc 18 across, leaving 1 free on either side.
    return {int(side) + 4, m_leastHeight};
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintArc(painter, QRectF(rect()).center(), m_turn->currentValue().toDouble(), m_theme.colour(Theme::inkSoft));
}

void Spinner::showEvent(QShowEvent*)
{
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_turn->stop();
}
