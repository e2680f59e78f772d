#pragma once

// The developer's demo mode, chosen by TESSIV_RENDER_DEMO: renders into a folder and ends the
// process with its status. Its progress and problems go to standard output, each line beginning
// "demo: ".

#include "Kit/Hand/HandProfile.h"

#include <QString>

#include <array>
#include <string_view>

class QImage;
struct PetSprite;

namespace DemoRenderer {

inline constexpr double defaultScale = 2;
inline constexpr double maxScale = 16;

class ClipRenderer;

struct Skin {
    const char* name;
    HandProfile::Colour colour;
};
// The skin tones of the hand stills: "fair", "medium" and "deep".
[[nodiscard]] const std::array<Skin, 3>& demoSkins();

// The shade meter stills: about 3 %, 51 % and 89 % of the room's light blocked.
struct MeterRow {
    const char* name;
    double lux;
    double room;
};
[[nodiscard]] const std::array<MeterRow, 3>& meterRows();

// Into folder: "stills" (the built-in pet, the hands, the XP bursts, the shade meters, the dog of
// TESSIV_DEMO_DOG, the user's first pet and the windows) and "frames" (each clip's frames and
// "manifest.json"). 1 when those folders cannot be created, else 0. Main thread, under a
// QApplication; the event loop turns only while a window picture settles.
[[nodiscard]] int run(const QString& folder);

// The XP-burst still of a sprite at the renderer's scale; nothing is written when it cannot be
// drawn.
void writeXPStill(ClipRenderer& renderer, const PetSprite& sprite, const QString& path);

// Pixels per point of the clip frames, from the text of TESSIV_DEMO_SCALE: the whole text as a
// C-locale decimal number. A text that is empty or no such number, or a number that is not
// finite, not above 0 or above maxScale, gives defaultScale.
[[nodiscard]] double scale(std::string_view text);

// Writes the picture as a PNG at path, replacing any file there; a failure prints
// "demo: couldn't write <path>" and the caller goes on.
void write(const QImage& image, const QString& path);

}   // namespace DemoRenderer
