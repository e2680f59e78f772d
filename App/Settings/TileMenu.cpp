/*
 * Builds the tile menu, with item names escaped so that "Salt & Pepper" becomes "Salt && Pepper"
 * and displays unchanged.
 */
#include "App/Settings/TileMenu.h"

#include <QAction>
#include <QMenu>

QString TileMenu::plainText(const QString& text)
{
    QString plain = text;
    return plain.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu* TileMenu::make(QWidget* parent, const QString& name, std::function<void()> rename, std::function<void()> remove)
{
    auto* menu = new QMenu(parent);
    // The parent is also the actions' context, so neither callback runs after its destruction.
    menu->addAction(QStringLiteral("Rename…"), parent, std::move(rename));
    menu->addAction(QStringLiteral("Delete ") + plainText(name), parent, std::move(remove))->setObjectName(QStringLiteral("delete"));
    return menu;
}
