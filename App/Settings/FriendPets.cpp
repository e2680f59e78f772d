/*
 * Mirrors one friend's entry in the friends model as either a spinner or a grid of tiles. Showing
 * the view starts a load; the answer changes the model, whose signals lead back to rebuild(), so
 * the load's own result is not used here. At most one of m_spinner and m_grid is set once
 * rebuild() returns.
 */
#include "App/Settings/FriendPets.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Spinner.h"
#include "App/Settings/FriendPetTile.h"
#include "App/Settings/TileGrid.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/TaskHandle.h"

#include <QShowEvent>

FriendPets::FriendPets(Theme& theme, const RoundedFont& font, Friends& friends, FriendEntry friendEntry,
                       const std::optional<QImage>& builtIn, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font), m_friends(friends), m_friend(std::move(friendEntry)), m_builtIn(builtIn),
      m_column(BoxLayout::column(this, 0, QMargins(leading, 0, 0, 0)))
{
    connect(&friends, &Friends::petsChanged, this, &FriendPets::rebuild);
    connect(&friends, &Friends::picturesChanged, this, &FriendPets::rebuild);
    rebuild();
}

void FriendPets::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a window being restored, and does
    // not count as a new appearance.
    if (event->spontaneous())
        return;
    ++m_loads;
    // Started on the next turn and tied to this view: a view gone by then starts nothing, and a
    // later answer reaches only the model, which drops what belongs to an earlier sign-in.
    TaskHandle::start(this, [friends = &m_friends, id = m_friend.userID] { return friends->loadPets(id); });
}

void FriendPets::rebuild()
{
    const auto entry = m_friends.pets().find(m_friend.userID);
    // A missing entry means not loaded yet, while a friend without pets has an entry with an empty
    // list and gets an empty grid instead of a spinner.
    if (entry == m_friends.pets().end()) {
        if (m_spinner)
            return;
        // The grid may still hold pets from an entry the model has since dropped.
        delete m_grid;
        m_grid = nullptr;
        m_spinner = new Spinner(m_theme, spinnerHeight, this);
        m_column->addWidget(m_spinner);
        return;
    }
    delete m_spinner;
    m_spinner = nullptr;
    if (!m_grid) {
        m_grid = new TileGrid(leastColumn, gridSpacing, this);
        m_column->addWidget(m_grid);
    }
    // Tiles cannot be updated in place, so a change in the list or the pictures makes them all
    // anew inside the same grid.
    m_grid->clear();
    const auto& pictures = m_friends.pictures();
    for (const ServerPet& pet : entry->second) {
        std::optional<QImage> picture;
        if (pet.imagePath)
            if (const auto found = pictures.find(*pet.imagePath); found != pictures.end())
                picture = found->second;
        m_grid->addTile(new FriendPetTile(m_theme, m_font, pet, std::move(picture), m_builtIn));
    }
    updateGeometry();
}
