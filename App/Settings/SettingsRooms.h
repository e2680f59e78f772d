#pragma once

// The rooms of the settings window's tabs, each made afresh over the objects the application (or
// the demo's world) holds.

#include "App/Settings/SettingsTab.h"
#include "Kit/Uuid.h"

#include <QImage>

#include <optional>

class Account;
class Clock;
class DefaultPetImage;
class Friends;
class FriendsRoom;
class PetModel;
class PetSync;
class QWidget;
class RoundedFont;
class Theme;
class Updates;
struct ReportSources;
namespace Platform {
class Defaults;
}

struct SettingsRooms {
    Theme& theme;
    const RoundedFont& font;
    PetModel& model;
    PetSync& sync;
    Account& account;
    Friends& friends;
    Updates& updates;
    Platform::Defaults& defaults;
    DefaultPetImage& defaultPet;   // the Pet tab's built-in pet
    DefaultPetImage& friendPet;    // friends' built-in pets
    const ReportSources& report;
    const Clock& clock;
    std::optional<Uuid> openFriend = std::nullopt;   // the friend the Friends tab shows opened

    // A new room; the caller takes it over.
    [[nodiscard]] QWidget* make(SettingsTab tab) const;
    // The Friends tab's room. With showMine the user's board row shows the pet on screen,
    // whichever it becomes while the room is open.
    [[nodiscard]] FriendsRoom* friendsRoom(bool showMine = true) const;
};
