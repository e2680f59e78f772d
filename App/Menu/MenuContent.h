#pragma once

// What the tray's menu panel shows, decided without widgets from the account, the pet, the
// library, the sensor, the XP reporter, the pet's position and the updater.

#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Level.h"
#include "Kit/Pet/Species.h"
#include "Kit/Sensor/LightSensor.h"
#include "Kit/Uuid.h"

#include <QString>

#include <optional>
#include <vector>

struct Pet;

struct MenuFacts {
    struct Choice {   // a visible library pet, in the library's order
        Uuid id;
        QString name;
    };
    Account::State::Kind account = Account::State::Kind::signedOut;
    QString petName;   // of the sprite on screen
    Species species = Species::cat;
    double happiness = 0;
    QString moodLabel;
    bool importing = false;
    LightSensor::Status sensor = LightSensor::Status::off();
    bool afk = false;
    std::optional<Level> level;        // of the active pet
    std::vector<Choice> pets;
    std::optional<Uuid> activePet;     // none for the built-in pet
    bool showPet = true;               // the two switches' preferences
    bool purr = false;
    QString petPosition;               // empty while the pet is at home
    bool hasUpdater = false;           // a build with an update feed
    bool canCheckForUpdates = false;
};

struct MenuContent {
    enum class UpdateIcon { none, enabled, disabled };
    struct Avatar {
        std::optional<Uuid> pet;   // none for the built-in pet
        QString name;
        bool selected = false;
        QString accessibleName;
        friend bool operator==(const Avatar&, const Avatar&) = default;
    };

    static constexpr int hearts = 5;

    bool signedIn = false;   // else the sign-in prompt, and nothing below counts
    QString name;
    int filledHearts = 0;
    QString moodLabel;
    QString moodAccessibleName;
    std::optional<Level> level;
    std::optional<QString> afkHint;   // the away notice, while XP is cut
    std::vector<Avatar> avatars;      // the built-in pet first
    bool importing = false;           // the add tile spins and cannot be pressed
    QString showTitle;
    bool showPet = true;
    QString soundTitle;
    bool purr = false;
    bool wanderedOff = false;
    std::optional<QString> sensorWarning;
    UpdateIcon updateIcon = UpdateIcon::none;
    friend bool operator==(const MenuContent&, const MenuContent&) = default;
};

[[nodiscard]] MenuContent menuContent(const MenuFacts& facts);

// The chosen pet when the library shows it; none (the built-in pet) otherwise.
[[nodiscard]] std::optional<Uuid> menuActivePet(std::optional<Uuid> preference, const std::vector<Pet>& visible);
// Happiness from 0 to 1 as hearts out of five, halves rounded up.
[[nodiscard]] int menuFilledHearts(double happiness);
