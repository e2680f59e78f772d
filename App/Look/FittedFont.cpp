/*
 * Tries sizes from the font's own downwards and returns the first whose text advance fits, or the
 * least size when none does.
 */
#include "App/Look/FittedFont.h"

#include <QFontMetricsF>

#include <cmath>

QFont fittedFont(QFont font, const QString& text, double width, double leastShare)
{
    const bool pixels = font.pixelSize() > 0;
    const double full = pixels ? font.pixelSize() : font.pointSizeF();
    const double step = pixels ? 1 : 0.25;
    // Rounded up to stay at or above the share: 10 pixels at 0.75 give 8, so 10, 9 and 8 are
    // tried. The 1e-9 keeps rounding noise from adding a pixel.
    const double least = pixels ? std::ceil(full * leastShare - 1e-9) : full * leastShare;
    const auto resize = [&](double size) {
        if (pixels)
            font.setPixelSize(int(size));
        else
            font.setPointSizeF(size);
    };
    for (double size = full; size >= least - 1e-9; size -= step) {
        resize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            return font;
    }
    resize(least);
    return font;
}
