#pragma once

// Our own library of the small symbol drawings the windows and the pet use, keyed by the symbol
// names the rest of the application speaks ("heart.fill", "sparkle", "pawprint.fill").

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

struct Symbol {
    QPainterPath path;   // filled, inside the box (0, 0, size); in units of the point size
    QSizeF size;         // the drawing's box, in units of the point size
};

namespace Symbols {

// The drawing of a symbol name, or nothing for a name the library does not have.
[[nodiscard]] std::optional<Symbol> named(const QString& name);

// Draws the symbol at a point size, its box centred on centre. Heavier weights thicken the
// drawing a little, as a bolder stroke would.
void paint(QPainter& painter, const Symbol& symbol, QPointF centre, double pointSize, QFont::Weight weight, const QColor& colour);
// The pen that thickens a drawing in units of the point size; no pen up to the normal weight.
[[nodiscard]] QPen weightPen(QFont::Weight weight, const QColor& colour);

}   // namespace Symbols
