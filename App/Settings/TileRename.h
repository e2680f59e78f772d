#pragma once

// What a library tile of the Pet and Petting tabs offers for its item (a pet, a captured hand):
// the context menu with "Rename…" and "Delete", and the rename dialog the first opens. The room
// holds one; the item being renamed is kept here until the dialog closes or answers.

#include "App/Settings/RenameDialog.h"
#include "App/Settings/TileMenu.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class RoundedFont;
class Theme;

template <typename Item>
class TileRename {
public:
    struct Actions {
        std::function<void(const Item& item, const QString& newName)> rename;
        std::function<void(const Item& item)> remove;
    };

    // `room` parents the menus and dialogs and must outlive nothing of them: they close with it.
    TileRename(Theme& theme, const RoundedFont& font, QWidget* room, Actions actions)
        : m_theme(theme), m_font(font), m_room(room), m_actions(std::move(actions))
    {
    }

    // The caller owns the menu.
    [[nodiscard]] QMenu* contextMenu(const Item& item)
    {
        return TileMenu::make(m_room, item.name, [this, item] { beginRename(item); }, [this, item] { m_actions.remove(item); });
    }

    // Right-clicking `tile` pops up the menu of the item `find` gives then, or nothing once the
    // item has gone from its library.
    void attach(QWidget* tile, std::function<std::optional<Item>()> find)
    {
        tile->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tile, &QWidget::customContextMenuRequested, m_room, [this, tile, find = std::move(find)](const QPoint& at) {
            const std::optional<Item> item = find();
            if (!item)
                return;
            QMenu* menu = contextMenu(*item);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tile->mapToGlobal(at));   // no loop of its own: the menu answers through its actions
        });
    }

    void beginRename(const Item& item)
    {
        m_newName = item.name;
        m_renaming = item;
        auto* dialog = new RenameDialog(m_theme, m_font, item.name, m_newName, m_room);
        dialog->onRename = [this](const QString& newName) { rename(newName); };
        RenameDialog::present(m_dialog, dialog, [this] { m_renaming.reset(); });
    }

    // Renames the item the dialog was opened for; nothing when none is.
    void rename(const QString& newName)
    {
        m_newName = newName;
        if (!m_renaming)
            return;
        const Item item = *std::exchange(m_renaming, std::nullopt);
        m_actions.rename(item, newName);
    }

    [[nodiscard]] RenameDialog* dialog() const { return m_dialog; }
    [[nodiscard]] const std::optional<Item>& renaming() const { return m_renaming; }

private:
    Theme& m_theme;
    const RoundedFont& m_font;
    QWidget* m_room;
    Actions m_actions;
    std::optional<Item> m_renaming;
    QString m_newName;
    QPointer<RenameDialog> m_dialog;
};
