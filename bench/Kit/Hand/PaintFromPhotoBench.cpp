// A 2048-pixel photo of a hand to a finished PaintedHand: hand pose, cut-out, measurement and the
// tile, then the six petting stages the pet model paints next. Goal: under a second.

#include "Kit/Hand/HandPainter.h"
#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/OpenCvVision.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void PaintedHandFrom2048PixelPhoto(benchmark::State& state)
{
    const auto palm = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "hand-palm.jpg", 2048);
    if (!palm) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    // Widened so that the wrist is in the picture, then enlarged to 2048 pixels.
    QImage widened(800, 480, QImage::Format_RGB32);
    widened.fill(palm->pixel(600, 20));
    QPainter(&widened).drawImage(160, 0, *palm);
    const QImage photo = widened.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const Platform::OpenCvVision vision;
    for (auto _ : state) {
        const PaintedHand painted = HandPainter::paint(photo, std::nullopt, vision);
        benchmark::DoNotOptimize(HandPainter::stages(painted.profile, 256, HandPainter::stageCount));
    }
}
BENCHMARK(PaintedHandFrom2048PixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
