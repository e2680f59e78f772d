/*
 * Carries happiness from one instant to the next and derives activity, gloom and the mood word
 * from it on demand. advance() settles the time since `updated` before it changes the spell, and
 * the reading methods answer for the state that left behind. The JSON form holds the same fields
 * and leaves out dates that are not set.
 */
#include "Kit/Pet/Mood.h"

#include "Kit/JsonRecord.h"
#include "Kit/Pet/Curves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double clampUnit(double v)
{
    // std::clamp would hand not-a-number through, since comparisons with it are false.
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

// Both rawValue() and activityFromRaw() search this table, so a new Activity needs a row here.
constexpr std::array<std::pair<Mood::Activity, std::string_view>, 4> activityNames{{
    {Mood::Activity::petted, "petted"},
    {Mood::Activity::glowing, "glowing"},
    {Mood::Activity::awake, "awake"},
    {Mood::Activity::sleepy, "sleepy"},
}};

}   // namespace

Mood::Mood(double happiness, Date now) : happiness(clampUnit(happiness)), updated(now) {}

Mood::Mood(double happiness, std::optional<Date> lastPetted, std::optional<Date> pettingSince, Date updated)
    : happiness(happiness), lastPetted(lastPetted), pettingSince(pettingSince), updated(updated)
{
}

void Mood::advance(Date now, bool petting)
{
    double elapsed = now - updated;
    if (!(elapsed > 0))   // the clock went back, or not a number
        elapsed = 0;
    // 6 seconds of a spell add 0.5; one hour without one takes 0.02.
    happiness += pettingSince ? elapsed * fillPerSecond : -(elapsed / 3600 * drainPerHour);
    happiness = clampUnit(happiness);
    // Set even when the clock went back, so time counts on from the new instant.
    updated = now;
    if (petting && !pettingSince) {
        pettingSince = now;
    } else if (!petting && pettingSince) {
        pettingSince.reset();
        lastPetted = now;
    }
}

void Mood::endPetting()
{
    if (!pettingSince)
        return;
    pettingSince.reset();
    lastPetted = updated;
}

Mood::Activity Mood::activity(Date now, double sleepAfter, std::optional<Date> awakeSince) const
{
    if (pettingSince)
        return Activity::petted;
    if (lastPetted && now - *lastPetted < afterglow)
        return Activity::glowing;
    // Sleep counts from the later date: last petted at 100, awake since 500 and sleepAfter 900
    // give sleepy from 1400. With neither date the pet stays awake.
    std::optional<Date> since = lastPetted;
    if (awakeSince && (!since || *awakeSince > *since))
        since = awakeSince;
    if (!since || now - *since < sleepAfter)
        return Activity::awake;
    return Activity::sleepy;
}

double Mood::gloom() const
{
    // Happiness of 0.25 or more gives 0, 0.08 or less gives 1, and 0.165 lies halfway at 0.5.
    const double x = clampUnit((gloomStarts - happiness) / (gloomStarts - gloomFull));
    return Curves::smoothstep(x);
}

std::string_view Mood::label() const
{
    // Each bound belongs to the next word up: exactly 0.45 is already "content".
    if (happiness < 0.2)
        return "lonely";
    if (happiness < 0.45)
        return "a bit bored";
    if (happiness < 0.75)
        return "content";
    if (happiness < 0.95)
        return "happy";
    return "over the moon";
}

nlohmann::json Mood::toJson() const
{
    nlohmann::json coded{{"happiness", happiness}, {"updated", updated.seconds}};
    if (lastPetted)
        coded["lastPetted"] = lastPetted->seconds;
    if (pettingSince)
        coded["pettingSince"] = pettingSince->seconds;
    return coded;
}

std::optional<Mood> Mood::fromJson(const nlohmann::json& coded)
{
    return JsonRecord::decode(coded, [](const nlohmann::json& o) {
        const auto date = [&](std::string_view key) -> std::optional<Date> {
            const std::optional<double> s = JsonRecord::optionalNumber(o, key);
            return s ? std::optional(Date{*s}) : std::nullopt;
        };
        // This constructor does not clamp, so a stored happiness outside 0 to 1 stays until the
        // next advance().
        return Mood(JsonRecord::number(o, "happiness"), date("lastPetted"), date("pettingSince"), Date{JsonRecord::number(o, "updated")});
    });
}

std::string_view Mood::rawValue(Activity activity)
{
    for (const auto& [a, name] : activityNames)
        if (a == activity)
            return name;
    return {};
}

std::optional<Mood::Activity> Mood::activityFromRaw(std::string_view raw)
{
    for (const auto& [a, name] : activityNames)
        if (name == raw)
            return a;
    return std::nullopt;
}
