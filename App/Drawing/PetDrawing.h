#pragma once

// The one drawing of the pet, as static steps over a painter: the body in its pose, the gloom's
// shade and rain, the stroking hand, hearts and sleep marks and the XP bursts. The pet panel, the
// previews, the demo frames and the benchmark all draw through it. Canvas coordinates are points,
// origin top left, y downwards.

#include "App/Drawing/PetBody.h"
#include "App/Pet/HandLook.h"
#include "App/Pet/PetSprite.h"
#include "Kit/Pet/Floaters.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/XPBursts.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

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
[[nodiscard]] QSizeF bodySize(const QImage& picture, double petHeight);

// One frame at time (seconds since 2001-01-01 00:00:00 UTC). The floaters are ticked here, so
// the drawing is where hearts and sleep marks are born. A pre-rendered body is used only when it
// was made from the very picture of the state's sprite at the very body size.
void draw(QPainter& painter, QSizeF size, double time, const State& state, Floaters& floaters,
          const XPBursts& bursts, double petHeight, const std::optional<PetBody::Rendered>& body, Pictures& pictures);

// A transparent picture of points at scale pixels per point; a null image when it would be empty
// or too large to hold.
[[nodiscard]] QImage canvas(QSizeF points, double scale);
// The live body with its gloom filters, its cut-out shadow or photo frame, into rect.
void drawBody(QPainter& painter, const PetSprite& sprite, const QRectF& rect, double gloom);
// The dusky cast over the head.
void shade(QPainter& painter, const QRectF& rect, double gloom);
void gloomLines(QPainter& painter, const QRectF& rect, double gloom, double time);
[[nodiscard]] QSizeF handSize(const HandLook& look, QSizeF pet);

}   // namespace PetDrawing
