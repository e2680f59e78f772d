/*
 * Picks a redraw rate from the pet's activity and turns a rate into seconds; the tests run in
 * order of priority, so quick effects win over everything else, even over a pet held still.
 */
#include "Kit/Pet/DrawRate.h"

#include "Kit/Pet/PetAnimator.h"

double DrawRate::interval() const
{
    switch (value) {
    case fast:
        return 1.0 / 60;
    case idle:
        return 1.0 / 24;
    case slow:
        return 1.0 / 12;
    case stopped:
        break;
    }
    return 1;
}

DrawRate DrawRate::of(Mood::Activity activity, double time, double gloom, bool still, bool quickEffects)
{
    if (quickEffects)
        return fast;
    // Petting and glowing stay fast even when still is set.
    switch (activity) {
    case Mood::Activity::petted:
    case Mood::Activity::glowing:
        return fast;
    case Mood::Activity::awake:
        if (still)
            return stopped;
        // A hop is quick: start drawing smoothly a little before it takes off.
        return PetAnimator::hops(time, 0.25, gloom) ? fast : idle;
    case Mood::Activity::sleepy:
        break;
    }
    return still ? stopped : slow;
}
