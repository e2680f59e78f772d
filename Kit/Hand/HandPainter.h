#pragma once

// Paints a hand procedurally from a profile, so that every picture of one hand looks alike at any
// size and curl. The hand hangs fingers down: wrist at the top edge, the lowest fingertip 2 pixels
// above the bottom edge, a left hand mirrored; everything outside it is transparent. Pictures are
// Format_RGBA8888_Premultiplied. Everything here is pure and may run on any thread.

#include "Kit/Hand/HandGuide.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/PaintedHand.h"

#include <QImage>

#include <optional>
#include <vector>

namespace Platform {
class Vision;
}

namespace HandPainter {

// The painter's generation, stored with every picture; older pictures of measured hands are repainted.
inline constexpr int version = 5;
inline constexpr double tileCurl = 0.3;
inline constexpr int stageCount = 6;
// The height of the library's tile picture.
inline constexpr int tileHeight = 512;
// Heights below this paint at this height.
inline constexpr int minHeight = 48;

// The proportions of the drawn hand before a measured hand adjusts them.
[[nodiscard]] const HandProfile& natural();

// The drawing profile: the natural proportions nudged towards the measured ones by damped and
// bounded ratios; side, colours and palm length are the profile's own.
[[nodiscard]] HandProfile proportions(const HandProfile& profile);

// The photo measured (HandProfile::measure, `hint` standing in when the photo shows no hand) and
// painted at height 512 and tileCurl. Throws what the measurement throws: HandCutout::Failure.
[[nodiscard]] PaintedHand paint(const QImage& image, const std::optional<HandGuide::Pose>& hint,
                                const Platform::Vision& vision);

// One picture; the curl is limited to 0...1 (not finite: 0).
[[nodiscard]] QImage render(const HandProfile& profile, int height, double curl);

// max(count, 2) pictures in one shared frame, from the open hand (curl 0) to the curled one (curl 1),
// painted in parallel on threads of its own.
[[nodiscard]] std::vector<QImage> stages(const HandProfile& profile, int height, int count);

}   // namespace HandPainter
