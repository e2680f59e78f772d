/*
 * Derives the guide's words and its button from the sensor's status, the petted flag and the
 * pointer preference. The answers are computed on demand from the fields and nothing is stored. A
 * petted pet outranks the rest, then a usable sensor, then pointer petting.
 */
#include "App/Guide/PettingGuideContent.h"

using Kind = LightSensor::Status::Kind;

bool PettingGuideContent::sensorUsable() const
{
    return status.kind == Kind::armed || status.kind == Kind::covered || status.kind == Kind::dark;
}

QString PettingGuideContent::title() const
{
    return petted ? QStringLiteral("That's it!") : QStringLiteral("Pet ") + name;
}

QString PettingGuideContent::caption() const
{
    if (petted)
        return name + QStringLiteral(" loves that. Every minute of petting earns XP.");
    if (sensorUsable())
        return QStringLiteral("Cover the light sensor with your hand. It's at the top of your screen, next to the camera, right above ")
            + name + QLatin1Char('.');
    if (pointerPetting)
        return QStringLiteral("Move the pointer back and forth over ") + name + QStringLiteral(", at the top of your screen, to stroke it.");
    // Reached only with no usable sensor and pointer petting off, the same state in which button()
    // offers to turn the pointer on, so text and button agree.
    switch (status.kind) {
    case Kind::off:
        return QStringLiteral("Covering the sensor is off in Settings, so stroke ") + name + QStringLiteral(" with the pointer instead.");
    case Kind::lidClosed:
        return QStringLiteral("The light sensor is in the lid, so while it's shut, stroke ") + name
            + QStringLiteral(" with the pointer instead.");
    default:   // unavailable, whatever the reason
        return QStringLiteral("Tessiv can't read this computer's light sensor, so stroke ") + name + QStringLiteral(" with the pointer instead.");
    }
}

PettingGuideContent::Button PettingGuideContent::button() const
{
    // With the sensor off and pointer petting off this gives turnOnPointer; once the preference is
    // on, the same sensor state gives gotIt.
    if (!sensorUsable() && !pointerPetting && !petted)
        return Button::turnOnPointer;
    return petted ? Button::done : Button::gotIt;
}

QString PettingGuideContent::buttonTitle(Button button)
{
    switch (button) {
    case Button::turnOnPointer:
        return QStringLiteral("Turn On Pointer Petting");
    case Button::gotIt:
        return QStringLiteral("Got It");
    case Button::done:
        break;
    }
    return QStringLiteral("Done");
}
