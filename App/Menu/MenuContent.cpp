/*
 * Turns a snapshot of plain facts into the texts, flags and counts the menu shows, touching no
 * widget and keeping nothing between calls. menuContent() does the mapping and stops at the
 * account unless it is signed in. menuActivePet() belongs to the step before, while the facts are
 * gathered, since its result decides which avatar is marked as out.
 */
#include "App/Menu/MenuContent.h"

#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/Pet.h"

#include <algorithm>
#include <cmath>

int menuFilledHearts(double happiness)
{
    // NaN would pass through the clamp, and converting it to int is undefined, so it counts as no
    // hearts, as do the infinities.
    if (!std::isfinite(happiness))
        return 0;
    // 0.5 gives 2.5, which rounds to 3 hearts; 1.2 gives 6, which is clamped to 5.
    return static_cast<int>(std::clamp(std::round(happiness * MenuContent::hearts), 0.0, double(MenuContent::hearts)));
}

std::optional<Uuid> menuActivePet(std::optional<Uuid> preference, const std::vector<Pet>& visible)
{
    if (preference && std::any_of(visible.begin(), visible.end(), [&](const Pet& pet) { return pet.id == *preference; }))
        return preference;
    return std::nullopt;
}

namespace {

MenuContent::Avatar avatar(std::optional<Uuid> pet, const QString& name, bool selected)
{
    return {pet, name, selected, selected ? name + QStringLiteral(", out now") : name};
}

std::optional<QString> sensorWarning(const LightSensor::Status& status)
{
    switch (status.kind) {
    case LightSensor::Status::Kind::lidClosed:
        return QStringLiteral("Lid closed");
    case LightSensor::Status::Kind::unavailable:
        return QStringLiteral("No light sensor");
    default:
        return std::nullopt;
    }
}

}   // namespace

MenuContent menuContent(const MenuFacts& facts)
{
    MenuContent content;
    content.signedIn = facts.account == Account::State::Kind::signedIn;
    // The other fields keep their defaults, so signed-out contents compare equal whatever the
    // remaining facts say.
    if (!content.signedIn)
        return content;
    content.name = facts.petName;
    content.filledHearts = menuFilledHearts(facts.happiness);
    content.moodLabel = facts.moodLabel;
    content.moodAccessibleName = facts.petName + QStringLiteral(" is ") + facts.moodLabel;
    content.level = facts.level;
    if (facts.afk)
        content.afkHint = facts.sensor.kind == LightSensor::Status::Kind::dark ? QStringLiteral("Turn a light on to reset.")
                                                                                : QStringLiteral("Lift your hand for 3 seconds to reset.");
    content.avatars.push_back(avatar(std::nullopt, QString::fromUtf8(DefaultPet::name.data(), qsizetype(DefaultPet::name.size())), !facts.activePet));
    for (const MenuFacts::Choice& pet : facts.pets)
        content.avatars.push_back(avatar(pet.id, pet.name, facts.activePet == pet.id));
    content.importing = facts.importing;
    content.showTitle = QStringLiteral("Show ") + facts.petName;
    content.showPet = facts.showPet;
    content.soundTitle = facts.species == Species::dog ? QStringLiteral("Happy sounds") : QStringLiteral("Purr");
    content.purr = facts.purr;
    content.wanderedOff = !facts.petPosition.isEmpty();
    content.sensorWarning = sensorWarning(facts.sensor);
    // Without an updater the icon stays at none, which removes the button instead of greying it.
    if (facts.hasUpdater)
        content.updateIcon = facts.canCheckForUpdates ? MenuContent::UpdateIcon::enabled : MenuContent::UpdateIcon::disabled;
    return content;
}
