// Hand pose on 640 × 480 camera frames, as the capture guidance runs it live: a tracked frame
// (goal under 30 ms on one core) and a first detection (goal under 100 ms). Run on one core as
// `taskset -c 0 HandPoseBench`.

#include "Platform/Vision/OpenCvVision.h"

#include "Kit/Pet/PetCutout.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The palm photo moving a pixel a frame on a background of its own colour.
QImage frame(const QImage& palm, int step)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(palm.pixel(600, 20));
    QPainter(&picture).drawImage(QRectF(40 + step % 32, 60, 480, 360), palm);
    return picture;
}

std::optional<QImage> palmPhoto()
{
    return PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "hand-palm.jpg", 2048);
}

void TrackedCameraFrame(benchmark::State& state)
{
    const auto palm = palmPhoto();
    if (!palm) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    const Platform::OpenCvVision vision;
    Platform::OpenCvVision::HandTracker tracker(vision, 2);
    std::vector<QImage> frames;
    for (int i = 0; i < 32; ++i)
        frames.push_back(frame(*palm, i));
    (void)tracker.next(frames[0]);
    int i = 0;
    for (auto _ : state) {
        const auto hands = tracker.next(frames[std::size_t(++i % 32)]);
        if (!hands || hands->size() != 1)
            state.SkipWithError("the hand was lost");
    }
}
BENCHMARK(TrackedCameraFrame)->Unit(benchmark::kMillisecond);

void FirstDetectionOnACameraFrame(benchmark::State& state)
{
    const auto palm = palmPhoto();
    if (!palm) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    const Platform::OpenCvVision vision;
    const QImage picture = frame(*palm, 0);
    for (auto _ : state) {
        const auto hands = vision.detectHands(picture, 2);
        if (!hands || hands->size() != 1)
            state.SkipWithError("no hand found");
    }
}
BENCHMARK(FirstDetectionOnACameraFrame)->Unit(benchmark::kMillisecond);

}   // namespace

