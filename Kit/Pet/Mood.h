#pragma once

// The pet's emotional state as a plain value: happiness that fills during a petting spell and
// drains slowly otherwise, and the activity, gloom and mood word that follow from it. Time passes
// only when the holder advances it.

#include "Kit/Date.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

struct Mood {
    enum class Activity { petted, glowing, awake, sleepy };

    static constexpr double fillPerSecond = 1.0 / 12;   // empty to full in 12 seconds of petting
    static constexpr double drainPerHour = 0.02;        // full to empty in 50 hours
    static constexpr double afterglow = 4;              // seconds of glowing after a spell
    static constexpr double defaultSleepAfter = 900;    // seconds
    static constexpr double gloomStarts = 0.25;
    static constexpr double gloomFull = 0.08;

    double happiness = 0;               // 0 to 1
    std::optional<Date> lastPetted;     // when the last spell ended
    std::optional<Date> pettingSince;   // present exactly while a spell is under way
    Date updated;                       // the instant happiness has been brought up to

    // Happiness clamped to 0 to 1 (not a number gives 0), no spell, updated at now.
    Mood(double happiness, Date now);
    // A mood taken as stored, without clamping.
    Mood(double happiness, std::optional<Date> lastPetted, std::optional<Date> pettingSince, Date updated);

    [[nodiscard]] bool isPetted() const { return pettingSince.has_value(); }
    // Brings happiness up to now at the rate of the spell as it stood before the call, then
    // starts or ends the spell.
    void advance(Date now, bool petting);
    // Ends a spell at `updated`, the last moment the mood was brought up to date.
    void endPetting();
    [[nodiscard]] Activity activity(Date now, double sleepAfter, std::optional<Date> awakeSince) const;
    [[nodiscard]] double gloom() const;
    [[nodiscard]] std::string_view label() const;

    // The coded form kept under the preference "mood": dates as seconds since 2001-01-01 UTC.
    [[nodiscard]] nlohmann::json toJson() const;
    [[nodiscard]] static std::optional<Mood> fromJson(const nlohmann::json& coded);

    [[nodiscard]] static std::string_view rawValue(Activity activity);
    [[nodiscard]] static std::optional<Activity> activityFromRaw(std::string_view raw);

    friend bool operator==(const Mood&, const Mood&) = default;
};
