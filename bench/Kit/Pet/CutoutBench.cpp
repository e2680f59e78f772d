// A photo pet from a 2048-pixel photo: from the decoded picture to the finished 640-pixel result
// (goal: 0.5 s), the recognition alone, and the first import of a run, which reads the models
// first (goal: 0.8 s). The goals hold for one core: run it as `taskset -c 0 CutoutBench`.

#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/OpenCvVision.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

struct Setup {
    QImage photo;
    Platform::OpenCvVision vision;
};

// The sample photo at 2048 pixels and a vision layer; none, with the benchmark skipped, when the
// photo is missing.
std::unique_ptr<Setup> setUp(benchmark::State& state)
{
    const std::optional<QImage> sample = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "cat.jpg", 2048);
    if (!sample) {
        state.SkipWithError("the sample photo is missing");
        return nullptr;
    }
    auto setup = std::make_unique<Setup>();
    setup->photo = sample->scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return setup;
}

void CutoutOf2048PixelPhoto(benchmark::State& state)
{
    const std::unique_ptr<Setup> setup = setUp(state);
    if (!setup)
        return;
    for (auto _ : state) {
        const PetCutout::Result result = PetCutout::make(setup->photo, setup->vision);
        benchmark::DoNotOptimize(result.image.constBits());
        if (!result.isCutout) {
            state.SkipWithError("the photo was not cut out");
            break;   // the loop itself would keep timing
        }
    }
}

void RecognitionOf2048PixelPhoto(benchmark::State& state)
{
    const std::unique_ptr<Setup> setup = setUp(state);
    if (!setup)
        return;
    for (auto _ : state) {
        const auto animals = setup->vision.recognizeAnimals(setup->photo);
        if (!animals || animals->empty()) {
            state.SkipWithError("no animal was recognised");
            break;
        }
        benchmark::DoNotOptimize(animals->data());
    }
}

void FirstImportWithModelRead(benchmark::State& state)
{
    const std::unique_ptr<Setup> setup = setUp(state);
    if (!setup)
        return;
    for (auto _ : state) {
        const Platform::OpenCvVision fresh;
        const PetCutout::Result result = PetCutout::make(setup->photo, fresh);
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

}   // namespace

BENCHMARK(FirstImportWithModelRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CutoutOf2048PixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecognitionOf2048PixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
