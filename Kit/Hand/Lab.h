#pragma once

// A CIE L*a*b* colour relative to the D65 white, the space in which skin tones are shifted.

#include "Kit/Hand/HandProfile.h"

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;

    Lab() = default;
    Lab(double l, double a, double b) : l(l), a(a), b(b) {}
    // Components are limited to 0...1 first; a NaN component gives a NaN value.
    explicit Lab(const HandProfile::Colour& colour);

    // Lightness, chroma and hue in degrees.
    [[nodiscard]] static Lab polar(double lightness, double chroma, double hueDegrees);
    [[nodiscard]] double chroma() const;
    [[nodiscard]] double hue() const;   // degrees, atan2(b, a)

    // The sRGB colour, limited to the gamut.
    [[nodiscard]] HandProfile::Colour colour() const;

    friend bool operator==(const Lab&, const Lab&) = default;
};
