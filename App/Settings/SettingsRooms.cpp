/*
 * Builds the widget for a settings tab by handing each room the shared objects it needs, as
 * references held by this struct. The Friends tab goes through friendsRoom(), which also keeps the
 * user's picture current.
 */
#include "App/Settings/SettingsRooms.h"

#include "App/Pet/PetModel.h"
#include "App/Settings/AccountRoom.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/PetRoom.h"
#include "App/Settings/PettingRoom.h"

QWidget* SettingsRooms::make(SettingsTab tab) const
{
    switch (tab) {
    case SettingsTab::pet:
        return new PetRoom({theme, font, model, sync, defaults, defaultPet});
    case SettingsTab::petting:
        return new PettingRoom({theme, font, model, defaults, clock});
    case SettingsTab::friends:
        return friendsRoom();
    case SettingsTab::account:
        return new AccountRoom({theme, font, account, updates, model, report, clock});
    }
    return nullptr;
}

FriendsRoom* SettingsRooms::friendsRoom(bool showMine) const
{
    const std::optional<QImage> mine = showMine ? std::optional(model.sprite().image) : std::nullopt;
    auto* room = new FriendsRoom({theme, font, friends, account, defaults, friendPet, clock, mine, openFriend});
    if (showMine) {
        PetModel& pet = model;
        // The room is the connection's context, so deleting it ends the updates. The lambda
        // captures the model itself rather than this struct, which need not live as long as the
        // room. The image passed at construction covers the time before the first change.
        QObject::connect(&pet, &PetModel::spriteChanged, room, [room, &pet] { room->setMyPicture(pet.sprite().image); });
    }
    return room;
}
