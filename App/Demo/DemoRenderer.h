#pragma once

// The developer's demo mode, chosen by TESSIV_RENDER_DEMO: renders into a folder and ends the
// process with its status. Its progress and problems go to standard output, each line beginning
// "demo: ".

#include <QString>

#include <string_view>

class QImage;

namespace DemoRenderer {

inline constexpr double defaultScale = 2;
inline constexpr double maxScale = 16;

// 1 when the output folders cannot be created, else 0. Main thread; no application object is
// needed beyond a QGuiApplication.
[[nodiscard]] int run(const QString& folder);

// Pixels per point of the clip frames, from the text of TESSIV_DEMO_SCALE: the whole text as a
// C-locale decimal number. A text that is empty or no such number, or a number that is not
// finite, not above 0 or above maxScale, gives defaultScale.
[[nodiscard]] double scale(std::string_view text);

// Writes the picture as a PNG at path, replacing any file there; a failure prints
// "demo: couldn't write <path>" and the caller goes on.
void write(const QImage& image, const QString& path);

}   // namespace DemoRenderer
