// One frame of the pet as the panel draws it at 2×: the body pre-rendered, a painted hand
// cross-fading its frames, a full set of hearts and of XP bursts. And the awake, idle pet as the
// panel paints it at 1× and 2×, with how many of its frames a second differ.
// Run on one core as `taskset -c 0 PetDrawingBench`, and on several without taskset: no slower.

#include "App/Drawing/Canvas.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetDrawing.h"
#include "App/Drawing/Sprites.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/DrawRate.h"
#include "Kit/Pet/PetCutout.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int handPixels = 256;   // the painted frames' height, as the pet model paints them

// The built-in cat on the panel's canvas at a pet height of 100 points, its body pre-rendered.
struct Scene {
    const QImage cat = DefaultPet::image(480).value();
    const PetSprite sprite{cat, true, QStringLiteral("Bench"), Species::cat, PetCutout::topEdge(cat, 48, 40)};
    const double petHeight = 100;
    const QSizeF size{220.663, 199.226};
    Sprites sprites{RoundedFont::choose()};
    HandFrames hands;
    PetDrawing::Pictures pictures{sprites, hands};
    PetBody bodies;
    const std::optional<PetBody::Rendered> body = bodies.image(sprite, petHeight, 0);
};

void petFrame(benchmark::State& run)
{
    Scene scene;
    std::vector<QImage> frames = HandPainter::stages(HandProfile::standard(), handPixels, HandPainter::stageCount);
    const PetDrawing::State state{scene.sprite, Mood::Activity::petted, 0, 0, HandLook::painted(std::move(frames)), false};

    // 24 living hearts and 16 living bursts, more than the pet spawns by itself, all young enough
    // to live through the measured frames; every sprite already in the cache.
    const double time = 100;
    Floaters floaters;
    for (int i = 0; i < Floaters::maxParticles; ++i)
        floaters.particles.push_back({Floaters::Kind::heart, time - 0.8 + 0.03 * i, (i % 7 - 3) / 3.0});
    XPBursts bursts;
    for (int i = 0; i < XPBursts::maxBursts; ++i)
        bursts.add(i % 5 + 1, time - 0.6 + 0.03 * i);
    QImage canvas(int(scene.size.width() * 2), int(scene.size.height() * 2), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    for (int warm = 0; warm < 20; ++warm) {
        QPainter p(&canvas);
        PetDrawing::draw(p, scene.size, time + 0.01 * warm, state, floaters, bursts, scene.petHeight, scene.body, scene.pictures);
    }
    run.counters["hearts"] = double(floaters.frames(time + 0.1, 100).size());
    run.counters["bursts"] = double(bursts.frames(time + 0.1, 100, 100).size());

    double step = 0;
    for (auto _ : run) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        // A press between two frames, so the hand cross-fades.
        PetDrawing::draw(p, scene.size, time + 0.005 * (step = std::fmod(step + 1, 20)), state, floaters, bursts, scene.petHeight, scene.body, scene.pictures);
    }
}
BENCHMARK(petFrame)->Unit(benchmark::kMicrosecond);

// The breathing, swaying pet with nothing else on screen, at the idle draw rate; the counter
// "paints/s" is how many steps of the rate a minute of it paints, the frames that differ.
void idleFrame(benchmark::State& run)
{
    const double scale = double(run.range(0));
    Scene scene;
    const PetDrawing::State state{scene.sprite, Mood::Activity::awake, 0, 0, std::nullopt, false};
    const Floaters floaters;
    const XPBursts bursts;

    const double rate = DrawRate(DrawRate::idle).interval();
    std::optional<PetDrawing::Footprint> last;
    int painted = 0;
    for (double t = 100; t < 160; t += rate) {
        PetDrawing::Footprint next = PetDrawing::footprint(scene.size, t, state, floaters, bursts, scene.petHeight, scale);
        if (!last || next.marks != last->marks)
            ++painted;
        last = std::move(next);
    }
    run.counters["paints/s"] = painted / 60.0;

    QImage canvas = PetDrawing::canvas(scene.size, scale);
    double time = 100;
    for (auto _ : run) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        time += rate;
        PetDrawing::draw(p, scene.size, time, state, floaters, bursts, scene.petHeight, scene.body, scene.pictures);
    }
}
BENCHMARK(idleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
