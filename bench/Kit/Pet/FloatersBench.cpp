// One drawn frame with a full screen of decorations: the floaters advanced while hearts are
// emitted (which the pet model's tick does ten times a second), their frames, and the frames of
// every XP burst, as the pet's drawing asks at 60 frames a second.

#include "Kit/Pet/Floaters.h"
#include "Kit/Pet/XPBursts.h"

#include <benchmark/benchmark.h>

static void FrameOfFloatersAndBursts(benchmark::State& state)
{
    const double start = 819000000;
    Floaters floaters;
    for (int i = 0; i < Floaters::maxParticles; ++i)
        floaters.particles.push_back({i % 4 ? Floaters::Kind::heart : Floaters::Kind::zee, start - i * 0.05, (i % 9) / 10.0});
    XPBursts bursts;
    for (int i = 0; i < XPBursts::maxBursts; ++i)
        bursts.add(i + 1, start - (XPBursts::maxBursts - i) * 0.05);

    int frame = 0;
    for (auto _ : state) {
        // Stay within the particles' lifetimes so that every list stays full.
        const double t = start + (frame++ % 12) / 60.0;
        floaters.tick(t, Floaters::Kind::heart);
        benchmark::DoNotOptimize(floaters.frames(t, 120));
        benchmark::DoNotOptimize(floaters.has(Floaters::Kind::heart, t));
        benchmark::DoNotOptimize(bursts.showing(t));
        benchmark::DoNotOptimize(bursts.frames(t, 120, 110));
    }
    state.counters["floaters"] = static_cast<double>(floaters.particles.size());
    state.counters["bursts"] = static_cast<double>(bursts.bursts.size());
}
BENCHMARK(FrameOfFloatersAndBursts);
