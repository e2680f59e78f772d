#pragma once

// The picture size and scale of a drawing profile at a picture height, the same for every curl, so
// that the petting frames of one hand line up pixel for pixel.

#include "Kit/Hand/HandProfile.h"

struct Frame {
    int width = 0;        // pixels
    int height = 0;       // pixels, the height it was made for
    double scale = 0;     // pixels per palm length
    double left = 0;      // hand x of the picture's left edge

    Frame() = default;
    // Outlines that are not finite (never the case for a drawing profile) give the narrowest
    // picture, 4 pixels wide.
    Frame(const HandProfile& profile, int height);

    friend bool operator==(const Frame&, const Frame&) = default;
};
