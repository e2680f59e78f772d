#pragma once

// The context menu of a library tile: "Rename…" and "Delete" followed by the item's name, shown
// as typed.

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace TileMenu {

// A text shown as typed in a menu item, where "&" would otherwise mark a shortcut letter.
[[nodiscard]] QString plainText(const QString& text);
// The caller owns the menu; the delete item is named "delete".
[[nodiscard]] QMenu* make(QWidget* parent, const QString& name, std::function<void()> rename, std::function<void()> remove);

}   // namespace TileMenu
