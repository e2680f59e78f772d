#include "App/Look/WarmShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void addWarmShadow(QWidget& widget, double opacity, double radius, double drop)
{
    auto* shadow = new QGraphicsDropShadowEffect(&widget);
    shadow->setColor(QColor::fromRgbF(0.45f, 0.25f, 0.15f, static_cast<float>(opacity)));
    shadow->setBlurRadius(2 * radius);   // Qt's radius spans the whole fall-off, twice the shadow's
    shadow->setOffset(0, drop);
    widget.setGraphicsEffect(shadow);
}
