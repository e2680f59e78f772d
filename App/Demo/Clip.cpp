#include "App/Demo/Clip.h"

#include "Kit/Date.h"

namespace DemoRenderer {

namespace {

using Activity = Mood::Activity;

Clip clip(const char* name, const PetSprite& sprite, std::vector<Clip::Segment> segments)
{
    return {QString::fromLatin1(name), sprite, std::move(segments)};
}

}   // namespace

double Clip::deepGloom()
{
    return Mood(0.1, Date{}).gloom();
}

std::vector<Clip> Clip::table(const PetSprite& sprite)
{
    Clip idle = clip("idle", sprite, {{Activity::awake, 6}});
    idle.hopAt = 2;
    Clip petted = clip("petted", sprite, {{Activity::awake, 1}, {Activity::petted, 6}, {Activity::glowing, 4}, {Activity::awake, 1}});
    petted.xp = true;
    // Six short afterglows in a row, each starting its bounce anew.
    Clip happy = clip("happy", sprite, std::vector<Segment>(6, {Activity::glowing, 1.4}));
    happy.segments.push_back({Activity::awake, 0.2});
    happy.noHand = true;
    Clip gloomy = clip("gloomy", sprite, {{Activity::awake, 4}});
    gloomy.gloom = deepGloom();
    return {idle, petted, clip("sleepy", sprite, {{Activity::sleepy, 6}}), happy, gloomy};
}

Clip Clip::petting(QString name, PetSprite sprite)
{
    Clip c{std::move(name), std::move(sprite), {{Activity::awake, 1}, {Activity::petted, 5}, {Activity::glowing, 3}}};
    c.xp = true;
    return c;
}

}   // namespace DemoRenderer
