#pragma once

// Draws a clip's frames through the pet's own frame drawing onto transparent 400 × 240-point
// canvases at the demo's scale, writes them as numbered PNGs and describes the clip for the
// manifest. Main thread only: frames are drawn one after another, as fast as they can be, with
// times computed rather than measured.

#include "App/Demo/ClipScript.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/Sprites.h"
#include "App/Pet/HandLook.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace DemoRenderer {

class ClipRenderer {
public:
    static constexpr QSizeF canvasSize{400, 240};   // points
    static constexpr double petHeight = 100;        // points

    // The standard hand painted in six stages at 256 pixels, from open to curled.
    [[nodiscard]] static HandLook standardHand();

    // scale: pixels per point of every frame.
    ClipRenderer(double scale, HandLook hand, RoundedFont font);

    // Hands each frame's picture of the clip's script to `take` in order; a frame that cannot be
    // drawn is skipped and its index given to no other. The particles and bursts live for this
    // call only.
    void draw(const Clip& clip, const ClipScript& script, const std::function<void(int index, const QImage& picture)>& take);
    // Writes the frames into folder (which exists) as "frame-00000.png" and on, prints the clip's
    // line, and returns the clip's manifest member, whatever frames failed.
    nlohmann::json render(const Clip& clip, const QString& folder);

    // The sprite petted at pet height 100 at the moment 100 s, with five bursts of 1 point from
    // 1.3 to 0.15 s old, on a transparent canvas as large as the animated pet's border plus room
    // for the bursts to rise; an empty picture when it cannot be drawn.
    [[nodiscard]] QImage xpStill(const PetSprite& sprite);
    // The XP still's canvas for a pet of that size, in points.
    [[nodiscard]] static QSizeF xpCanvas(QSizeF pet);

    // "frames", "segments" (activity, from, to), "species" and "petRect" (x, y, w, h in pixels, origin
    // top left).
    [[nodiscard]] static nlohmann::json member(const Clip& clip, const ClipScript& script, double scale);

private:
    double m_scale;
    HandLook m_hand;
    Sprites m_sprites;
    HandFrames m_hands;
};

}   // namespace DemoRenderer
