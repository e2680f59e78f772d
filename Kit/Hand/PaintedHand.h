#pragma once

// The result of measuring and painting a photo of a hand: the tile picture and the profile exactly
// as measured (not the drawing profile the painter derives from it), which the hand library keeps.

#include "Kit/Hand/HandProfile.h"

#include <QImage>

struct PaintedHand {
    QImage image;           // painted at height 512 and curl HandPainter::tileCurl
    HandProfile profile;

    // QImage's own equality: the same shared picture at once, another one by its pixels.
    friend bool operator==(const PaintedHand&, const PaintedHand&) = default;
};
