// The painted hand as the pet model asks for it: the still at 512 pixels plus six 256-pixel stages.

#include "Kit/Hand/HandPainter.h"

#include <benchmark/benchmark.h>

// Both calls run one after the other in a single iteration, so the reported time is for the pair;
// the two benchmarks below time the same calls separately and show which half a change comes from.
static void BM_StillAndStages(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl));
        benchmark::DoNotOptimize(HandPainter::stages(HandProfile::standard(), 256, HandPainter::stageCount));
    }
}
// Wall time sets the iteration count, so work done on other threads counts too.
BENCHMARK(BM_StillAndStages)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Still512(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HandPainter::render(HandProfile::standard(), 512, HandPainter::tileCurl));
}
BENCHMARK(BM_Still512)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Stages256(benchmark::State& state)
{
    // Each iteration paints the whole set of stages, so divide by stageCount for one.
    for (auto _ : state)
        benchmark::DoNotOptimize(HandPainter::stages(HandProfile::standard(), 256, HandPainter::stageCount));
}
BENCHMARK(BM_Stages256)->Unit(benchmark::kMillisecond)->UseRealTime();
