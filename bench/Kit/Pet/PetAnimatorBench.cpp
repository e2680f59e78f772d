// A minute of frames at 60 a second: the pet's pose and the hand's pose for each, cycling through
// the activities as a petting session does.

#include "Kit/Pet/PetAnimator.h"

#include <benchmark/benchmark.h>

static void MinuteOfPoses(benchmark::State& state)
{
    constexpr int frames = 60 * 60;
    const Mood::Activity activities[] = {Mood::Activity::awake, Mood::Activity::petted, Mood::Activity::glowing, Mood::Activity::sleepy};
    const double start = 819000000;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            const double t = start + i / 60.0;
            const Mood::Activity a = activities[(i / 900) % 4];
            benchmark::DoNotOptimize(PetAnimator::pose(a, t, start, 0.2, false));
            benchmark::DoNotOptimize(PetAnimator::hand(a, t, start));
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(MinuteOfPoses);
