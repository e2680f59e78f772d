#pragma once

// How often the pet has to be redrawn: smoothly while something moves quickly, slowly while it
// only breathes or sleeps, and about once a second when nothing moves at all.

#include "Kit/Pet/Mood.h"

struct DrawRate {
    // Unscoped inside the struct, so that a rate reads DrawRate::fast and converts from its case.
    enum Case { fast, idle, slow, stopped };

    Case value = idle;

    constexpr DrawRate(Case c = idle) : value(c) {}   // implicit: each case is a rate

    // The least seconds between two redraws.
    [[nodiscard]] double interval() const;

    // Quick effects are a living heart floater or a showing XP burst. Time is seconds since
    // 2001-01-01 00:00:00 UTC, the origin of the hop schedule.
    [[nodiscard]] static DrawRate of(Mood::Activity activity, double time, double gloom, bool still, bool quickEffects);

    friend bool operator==(DrawRate, DrawRate) = default;
};
