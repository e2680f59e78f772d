#include "App/Symbols.h"

#include <QTransform>

#include <functional>
#include <utility>

namespace {

// Each drawing is made in a unit square and stretched to its box.
Symbol stretched(QPainterPath unit, QSizeF size)
{
    return {QTransform::fromScale(size.width(), size.height()).map(unit), size};
}

Symbol heart()
{
    QPainterPath p;
    p.moveTo(0.5, 0.96);
    p.cubicTo(0.17, 0.72, 0.0, 0.52, 0.0, 0.3);
    p.cubicTo(0.0, 0.12, 0.14, 0.0, 0.29, 0.0);
    p.cubicTo(0.4, 0.0, 0.47, 0.06, 0.5, 0.15);
    p.cubicTo(0.53, 0.06, 0.6, 0.0, 0.71, 0.0);
    p.cubicTo(0.86, 0.0, 1.0, 0.12, 1.0, 0.3);
    p.cubicTo(1.0, 0.52, 0.83, 0.72, 0.5, 0.96);
    p.closeSubpath();
    return stretched(p, {1.18, 1.02});
}

Symbol sparkle()
{
    // Four points with concave sides, taller than wide like a glint.
    QPainterPath p;
    p.moveTo(0.5, 0.0);
    p.cubicTo(0.56, 0.36, 0.64, 0.44, 1.0, 0.5);
    p.cubicTo(0.64, 0.56, 0.56, 0.64, 0.5, 1.0);
    p.cubicTo(0.44, 0.64, 0.36, 0.56, 0.0, 0.5);
    p.cubicTo(0.36, 0.44, 0.44, 0.36, 0.5, 0.0);
    p.closeSubpath();
    return stretched(p, {0.96, 1.12});
}

Symbol pawprint()
{
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    p.addEllipse(QPointF(0.11, 0.44), 0.1, 0.13);   // outer toes
    p.addEllipse(QPointF(0.89, 0.44), 0.1, 0.13);
    p.addEllipse(QPointF(0.32, 0.17), 0.11, 0.15);   // inner toes
    p.addEllipse(QPointF(0.68, 0.17), 0.11, 0.15);
    // The pad: a rounded triangle, broad at the bottom.
    p.moveTo(0.5, 0.5);
    p.cubicTo(0.64, 0.5, 0.8, 0.7, 0.8, 0.84);
    p.cubicTo(0.8, 0.95, 0.72, 1.0, 0.62, 1.0);
    p.cubicTo(0.56, 1.0, 0.54, 0.97, 0.5, 0.97);
    p.cubicTo(0.46, 0.97, 0.44, 1.0, 0.38, 1.0);
    p.cubicTo(0.28, 1.0, 0.2, 0.95, 0.2, 0.84);
    p.cubicTo(0.2, 0.7, 0.36, 0.5, 0.5, 0.5);
    p.closeSubpath();
    return stretched(p, {1.1, 1.04});
}

Symbol exclamationBubble()
{
    // A round speech bubble with its tail at the lower left; the mark is cut out of it.
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    QPainterPath bubble;
    bubble.addEllipse(QRectF(0.0, 0.0, 1.0, 0.86));
    QPainterPath tail;
    tail.moveTo(0.16, 0.62);
    tail.lineTo(0.06, 1.0);
    tail.lineTo(0.42, 0.8);
    tail.closeSubpath();
    p.addPath(bubble.united(tail));
    p.addRoundedRect(QRectF(0.44, 0.14, 0.12, 0.38), 0.06, 0.06);
    p.addEllipse(QPointF(0.5, 0.66), 0.07, 0.07);
    return stretched(p, {1.0, 1.0});
}

}   // namespace

std::optional<Symbol> Symbols::named(const QString& name)
{
    static constexpr std::pair<const char*, Symbol (*)()> table[] = {
        {"heart.fill", heart},
        {"sparkle", sparkle},
        {"pawprint.fill", pawprint},
        {"exclamationmark.bubble.fill", exclamationBubble},
    };
    for (const auto& [key, make] : table)
        if (name == QLatin1String(key))
            return make();
    return std::nullopt;
}
