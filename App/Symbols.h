#pragma once

// Our own library of the small symbol drawings the windows and the pet use, keyed by the symbol
// names the rest of the application speaks ("heart.fill", "sparkle", "pawprint.fill").

#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <optional>

struct Symbol {
    QPainterPath path;   // filled, inside the box (0, 0, size); in units of the point size
    QSizeF size;         // the drawing's box, in units of the point size
};

namespace Symbols {

// The drawing of a symbol name, or nothing for a name the library does not have.
[[nodiscard]] std::optional<Symbol> named(const QString& name);

}   // namespace Symbols
