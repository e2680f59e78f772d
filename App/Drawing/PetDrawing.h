#pragma once

// The one drawing of the pet, as static steps over a painter: the body in its pose, the gloom's
// shade and rain, the stroking hand, hearts and sleep marks and the XP bursts. The pet panel, the
// previews, the demo frames and the benchmark all draw through it. Canvas coordinates are points,
// origin top left, y downwards.

#include "App/Drawing/BodyDrawing.h"
#include "App/Drawing/PetBody.h"
#include "App/Pet/HandLook.h"
#include "App/Pet/PetSprite.h"
#include "Kit/Pet/Floaters.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/XPBursts.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

class HandFrames;
class QPainter;
class Sprites;
struct HandPose;
struct PetPose;

namespace PetDrawing {

// The input of one frame.
struct State {
    PetSprite sprite;
    Mood::Activity activity = Mood::Activity::awake;
    double activitySince = 0;   // seconds since 2001-01-01 00:00:00 UTC
    double gloom = 0;           // 0 to 1
    std::optional<HandLook> hand;
    bool still = false;
};

struct Layout {
    QSizeF size;    // the body, in points
    QPointF feet;   // the bottom centre of the unposed body, in canvas points
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The bitmaps a frame draws, kept between frames by their owners.
struct Pictures {
    Sprites& sprites;
    HandFrames& hands;
};

// The XP bursts' colours, picked by tint modulo their count.
extern const std::array<QColor, 6> burstTints;
[[nodiscard]] QColor burstTint(int tint);

// The body's size for a picture at a pet height, and where its feet stand on a canvas: low
// enough that the widest, most tilted body stays 2 points above the bottom edge.
[[nodiscard]] Layout layout(const QImage& picture, QSizeF canvas, double petHeight);

// One frame at time (seconds since 2001-01-01 00:00:00 UTC); it only reads what it is given, the
// floaters as the pet model's tick left them. A pre-rendered body is used only when it was made
// from the very picture of the state's sprite at the very body size.
void draw(QPainter& painter, QSizeF size, double time, const State& state, const Floaters& floaters,
          const XPBursts& bursts, double petHeight, const std::optional<PetBody::Rendered>& body, Pictures& pictures);

// What one frame puts on the canvas, to the device pixel, and where. Two frames with equal marks
// look alike at that scale (nothing drawn moved or faded by a device pixel or a step of alpha), so
// the second need not be painted; nothing of the frame lies outside its extent.
struct Footprint {
    std::vector<long long> marks;
    QRectF extent;   // canvas points
};
[[nodiscard]] Footprint footprint(QSizeF size, double time, const State& state, const Floaters& floaters,
                                  const XPBursts& bursts, double petHeight, double scale);

void gloomLines(QPainter& painter, const QRectF& rect, double gloom, double time);
[[nodiscard]] QSizeF handSize(const HandLook& look, QSizeF pet);

}   // namespace PetDrawing
