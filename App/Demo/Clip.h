#pragma once

// A short scripted performance of the pet: activities held for some seconds, drawn frame by frame
// at a fixed rate. The demo's clip table lives here too.

#include "App/Pet/PetSprite.h"
#include "Kit/Pet/Mood.h"

#include <QString>

#include <optional>
#include <vector>

namespace DemoRenderer {

struct Clip {
    struct Segment {
        Mood::Activity activity = Mood::Activity::awake;
        double seconds = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    QString name;   // also its folder's and its manifest member's
    PetSprite sprite;
    std::vector<Segment> segments;
    double gloom = 0;               // 0 to 1, in every frame
    std::optional<double> hopAt{};  // seconds into the clip at which an idle hop is under way
    bool noHand = false;            // no stroking hand even while petted
    bool xp = false;                // XP bursts while petted

    // The gloom of a mood at happiness 0.1.
    [[nodiscard]] static double deepGloom();

    // "idle", "petted", "sleepy", "happy" and "gloomy", in that order, of one sprite.
    [[nodiscard]] static std::vector<Clip> table(const PetSprite& sprite);
    // A photo pet petted: "dog" or "mine".
    [[nodiscard]] static Clip petting(QString name, PetSprite sprite);

    friend bool operator==(const Clip&, const Clip&) = default;
};

}   // namespace DemoRenderer
