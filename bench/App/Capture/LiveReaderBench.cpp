// The hand camera's live read of 1920 × 1080 frames (the lite landmark model tracking the hand
// from one read to the next, and the face cascade): the median and worst read while the hand
// stays in view (goals 25 ms and 60 ms on one core), the first read that finds a hand (goal
// 120 ms), how far the lite model's joints lie from the full model's, and shutter to review (goal
// 1 s): measuring and painting the snapshot as the capture does after the shot. Run on one core
// as `taskset -c 0 LiveReaderBench`.

#include "App/Capture/CameraWorker.h"
#include "App/Capture/LiveReader.h"
#include "App/Pet/LazyVision.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/OpenCvVision.h"
#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

constexpr int frameCount = 32;

// The palm photo filling the frame's height, moving two pixels a frame, on a background of its
// own colour.
std::vector<QImage> frames()
{
    const auto palm = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "hand-palm.jpg", 2048);
    std::vector<QImage> out;
    if (!palm)
        return out;
    for (int i = 0; i < frameCount; ++i) {
        QImage frame(1920, 1080, QImage::Format_ARGB32);
        frame.fill(palm->pixel(600, 20));
        QPainter(&frame).drawImage(QRectF(240 + 2 * (i % 16), 60, 1280, 960), *palm);
        out.push_back(frame);
    }
    return out;
}

// The cap the camera's worker reads under. It is the module's: the module's loop backend runs
// every OpenCV loop of the process, this program's own included.
std::unique_ptr<Platform::VisionModule::ThreadCap> readCap()
{
    const Platform::VisionModule* module = Platform::VisionLoader::shared().module();
    return module ? module->capThreads(CameraWorker::readThreads) : nullptr;
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void TrackedRead(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    if (pictures.empty()) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    const auto cap = readCap();
    LiveReader reader;
    if (!reader.read(pictures[0]).pose) {
        state.SkipWithError("no hand on the first frame");
        return;
    }
    std::vector<double> times;
    int lost = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const HandCamera::Reading reading = reader.read(pictures[++i % pictures.size()]);
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        lost += reading.pose ? 0 : 1;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["lost"] = lost;
    state.counters["over_60ms"] = double(times.end() - std::upper_bound(times.begin(), times.end(), 60.0));
}
BENCHMARK(TrackedRead)->Iterations(300)->Unit(benchmark::kMillisecond);

void FirstReadThatFindsAHand(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    if (pictures.empty()) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    const auto cap = readCap();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        LiveReader reader;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const HandCamera::Reading reading = reader.read(pictures[0]);
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        if (!reading.pose)
            state.SkipWithError("no hand found");
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}
BENCHMARK(FirstReadThatFindsAHand)->Iterations(10)->Unit(benchmark::kMillisecond);

// Shutter to review: the snapshot of a 1920 × 1080 frame measured and painted with the full
// models, the live reading's pose as the hint, as the capture's model does on the pool. The
// program loads its models with the first photo, so the first shot of a run also loads them.
void ShutterToReview(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    if (pictures.empty()) {
        state.SkipWithError("the palm photo is missing");
        return;
    }
    const bool firstShot = state.range(0) != 0;
    const auto hint = LiveReader().read(pictures[0]).pose;
    LazyVision vision;
    std::vector<double> times;
    for (auto _ : state) {
        if (firstShot) {
            state.PauseTiming();
            vision.release();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const PaintedHand painted = HandPainter::paint(pictures[0], hint, vision);
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        benchmark::DoNotOptimize(painted.image.constBits());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}
BENCHMARK(ShutterToReview)->ArgName("first_shot")->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

// The two halves of a read on their own: where its time goes.
void TrackedHandsAlone(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    const auto cap = readCap();
    const Platform::OpenCvVision vision(Platform::OpenCvVision::defaultModelDirectory(),
                                        QString::fromLatin1(Platform::OpenCvVision::standardCascadeDirectory),
                                        Platform::HandPose::Landmarks::lite);
    Platform::OpenCvVision::HandTracker tracker(vision, LiveReader::maximumHands);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.next(pictures[i++ % pictures.size()]));
}
BENCHMARK(TrackedHandsAlone)->Iterations(100)->Unit(benchmark::kMillisecond);

void FacesAlone(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    const auto cap = readCap();
    const Platform::OpenCvVision vision;
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vision.detectFaces(pictures[i++ % pictures.size()]));
}
BENCHMARK(FacesAlone)->Iterations(50)->Unit(benchmark::kMillisecond);

// How far the live reads' joints (the lite model, tracked) lie from a fresh detection with the
// full model on the same frames, in pixels of the 1024-pixel copy the hands are read on: what
// reading live frames with the lite model and tracking them costs in accuracy.
void LiteJointsAgainstFull(benchmark::State& state)
{
    const std::vector<QImage> pictures = frames();
    const Platform::OpenCvVision full;
    const Platform::OpenCvVision lite(Platform::OpenCvVision::defaultModelDirectory(),
                                      QString::fromLatin1(Platform::OpenCvVision::standardCascadeDirectory),
                                      Platform::HandPose::Landmarks::lite);
    Platform::OpenCvVision::HandTracker liteTracker(lite, 1);
    double sum = 0, worst = 0;
    int count = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const QImage& picture = pictures[i++ % pictures.size()];
        const auto a = full.detectHands(picture, 1), b = liteTracker.next(picture);
        if (!a || !b || a->size() != 1 || b->size() != 1) {
            state.SkipWithError("a model lost the hand");
            return;
        }
        const double scale = 1024.0 / std::max(picture.width(), picture.height());
        for (std::size_t j = 0; j < a->front().points.size(); ++j) {
            const QPointF d = a->front().points[j]->location - b->front().points[j]->location;
            const double px = std::hypot(d.x() * picture.width() * scale, d.y() * picture.height() * scale);
            sum += px;
            worst = std::max(worst, px);
            ++count;
        }
    }
    state.counters["mean_px"] = sum / std::max(count, 1);
    state.counters["worst_px"] = worst;
}
BENCHMARK(LiteJointsAgainstFull)->Iterations(64)->Unit(benchmark::kMillisecond);

}   // namespace
