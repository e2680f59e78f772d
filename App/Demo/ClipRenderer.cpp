#include "App/Demo/ClipRenderer.h"

#include "App/Demo/DemoRenderer.h"
#include "App/Drawing/Canvas.h"
#include "App/Drawing/PetDrawing.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Pet/PetPlacement.h"
#include "Kit/Pet/Species.h"
#include "Kit/Pet/XPBursts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdio>

namespace DemoRenderer {

namespace {

constexpr int handHeight = 256;   // pixels
constexpr int handStages = 6;

std::string text(std::string_view s)
{
    return std::string(s);
}

}   // namespace

HandLook ClipRenderer::standardHand()
{
    return HandLook::painted(HandPainter::stages(HandProfile::standard(), handHeight, handStages));
}

ClipRenderer::ClipRenderer(double scale, HandLook hand, RoundedFont font)
    : m_scale(scale),
      m_hand(std::move(hand)),
      m_sprites(std::move(font))
{
}

void ClipRenderer::draw(const Clip& clip, const ClipScript& script,
                        const std::function<void(int index, const QImage& picture)>& take)
{
    const std::optional<Mood::Activity> first =
        clip.segments.empty() ? std::nullopt : std::optional(clip.segments.front().activity);
    Floaters floaters = ClipScript::prelude(script.t0, first);
    XPBursts bursts;
    PetDrawing::Pictures pictures{m_sprites, m_hands};
    const std::optional<HandLook> hand = clip.noHand ? std::nullopt : std::optional(m_hand);

    for (const ClipScript::Frame& frame : script.frames) {
        const ClipScript::Segment& segment = script.segments[frame.segment];
        if (frame.burst)
            bursts.add(ClipScript::burstPoints, frame.time);
        // The pet model steps the particles between frames on screen; here each frame does.
        floaters.tick(frame.time, Floaters::emitted(segment.activity, false));
        QImage picture = PetDrawing::canvas(canvasSize, m_scale);
        if (picture.isNull())
            continue;
        {
            const PetDrawing::State state{clip.sprite, segment.activity, segment.since, clip.gloom, hand, false};
            QPainter painter(&picture);
            PetDrawing::draw(painter, canvasSize, frame.time, state, floaters, bursts, petHeight, std::nullopt, pictures);
        }
        take(frame.index, picture);
    }
}

nlohmann::json ClipRenderer::render(const Clip& clip, const QString& folder)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QDir dir(folder);
    const ClipScript script = ClipScript::make(clip);
    draw(clip, script, [&dir](int index, const QImage& picture) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", index);
        write(picture, dir.filePath(QString::fromLatin1(name)));
    });
    std::printf("demo: %s %d frames in %.1f s\n", clip.name.toUtf8().constData(), int(script.frames.size()),
                double(elapsed.elapsed()) / 1000);
    std::fflush(stdout);
    return member(clip, script, m_scale);
}

QSizeF ClipRenderer::xpCanvas(QSizeF pet)
{
    // y upwards: the border's top is its maxY.
    const QRectF border = PetPlacement::border({0, 0}, pet);
    return {border.width() + 88, border.bottom() + (2 - border.top()) + 56};
}

QImage ClipRenderer::xpStill(const PetSprite& sprite)
{
    constexpr double time = 100;
    constexpr std::array<double, 5> burstTimes{98.7, 99, 99.3, 99.6, 99.85};
    const QSizeF size = xpCanvas(PetDrawing::layout(sprite.image, canvasSize, petHeight).size);
    QImage picture = PetDrawing::canvas(size, m_scale);
    if (picture.isNull())
        return picture;
    XPBursts bursts;
    for (const double at : burstTimes)
        bursts.add(ClipScript::burstPoints, at);
    PetDrawing::Pictures pictures{m_sprites, m_hands};
    const PetDrawing::State state{sprite, Mood::Activity::petted, 97, 0, std::nullopt, false};
    QPainter painter(&picture);
    PetDrawing::draw(painter, size, time, state, Floaters(), bursts, petHeight, std::nullopt, pictures);
    return picture;
}

nlohmann::json ClipRenderer::member(const Clip& clip, const ClipScript& script, double scale)
{
    nlohmann::json segments = nlohmann::json::array();
    for (const ClipScript::Segment& s : script.segments)
        segments.push_back({{"activity", text(Mood::rawValue(s.activity))}, {"from", s.from}, {"to", s.to}});

    const PetDrawing::Layout layout = PetDrawing::layout(clip.sprite.image, canvasSize, petHeight);
    const double w = layout.size.width(), h = layout.size.height();
    const auto pixels = [scale](double points) { return static_cast<std::int64_t>(std::round(points * scale)); };
    return {
        {"frames", script.frames.size()},
        {"segments", segments},
        {"species", text(SpeciesText::rawValue(clip.sprite.species))},
        {"petRect", {{"x", pixels(layout.feet.x() - w / 2)}, {"y", pixels(layout.feet.y() - h)}, {"w", pixels(w)}, {"h", pixels(h)}}},
    };
}

}   // namespace DemoRenderer
