/*
 * Paints a fixed-size disc with a vertical gradient in the theme's colours and a soft shadow below
 * it, and repaints when the appearance changes.
 */
#include "App/Backdrop.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr double shadowRadius = 10;
constexpr double shadowDrop = 4;
const QColor shadowColour = QColor::fromRgbF(0.45f, 0.25f, 0.15f, 0.12f);

}   // namespace

Backdrop::Backdrop(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to whatever lies beneath the disc.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(shadowColour);
    shadow->setBlurRadius(2 * shadowRadius);   // Qt's radius spans the whole fall-off, twice the shadow's
    shadow->setOffset(0, shadowDrop);
    setGraphicsEffect(shadow);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Widget y grows downwards, so position 0 is the bottom edge: wash lies at the bottom and
    // surface at the top.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, m_theme.colour(Theme::wash));
    gradient.setColorAt(1, m_theme.colour(Theme::surface));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
}
