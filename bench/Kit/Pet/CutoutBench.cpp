// A photo pet from a 2048-pixel photo: from the decoded picture to the finished 640-pixel result.
// The goal holds for one core: run it as `taskset -c 0 CutoutBench`.

#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/OpenCvVision.h"

#include <benchmark/benchmark.h>

#include <filesystem>

static void CutoutOf2048PixelPhoto(benchmark::State& state)
{
    const std::optional<QImage> sample = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "cat.jpg", 2048);
    if (!sample) {
        state.SkipWithError("the sample photo is missing");
        return;
    }
    const QImage photo = sample->scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const Platform::OpenCvVision vision;
    for (auto _ : state) {
        const PetCutout::Result result = PetCutout::make(photo, vision);
        benchmark::DoNotOptimize(result.image.constBits());
        if (!result.isCutout) {
            state.SkipWithError("the photo was not cut out");
            break;   // the loop itself would keep timing
        }
    }
}
BENCHMARK(CutoutOf2048PixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
