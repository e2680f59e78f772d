/*
 * Converts between sRGB components and L*a*b*: the constructor goes through linear light and XYZ
 * divided by the white, and colour() takes the same steps backwards, with the limit to 0...1 last.
 * The polar form holds a and b as a length and an angle.
 */
#include "Kit/Hand/Lab.h"

#include "Kit/Hand/Shading.h"

#include <cmath>

namespace {

constexpr double epsilon = 216.0 / 24389.0;
constexpr double kappa = 24389.0 / 27.0;
constexpr double whiteX = 0.95047;
constexpr double whiteZ = 1.08883;

double linearised(double c)
{
    // Shading::linear() would turn NaN into 0, and a broken colour would pass for black.
    if (std::isnan(c))
        return c;
    return Shading::linear(c);
}

double f(double t)
{
    // The line for small values meets the cube root at epsilon: both give 24/116, about 0.207.
    return t > epsilon ? std::cbrt(t) : (t * kappa + 16) / 116;
}

double inverse(double f)
{
    const double cube = f * f * f;
    // Compared as a cube, so the branches switch at the same point as in f().
    return cube > epsilon ? cube : (116 * f - 16) * 27 / 24389;
}

double encoded(double c)
{
    return Shading::encode(Shading::clamp01(c));
}

}   // namespace

Lab::Lab(const HandProfile::Colour& colour)
{
    const double r = linearised(colour.red);
    const double g = linearised(colour.green);
    const double bl = linearised(colour.blue);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * bl) / whiteX;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * bl;
    const double z = (0.0193339 * r + 0.119192 * g + 0.9503041 * bl) / whiteZ;
    l = 116 * f(y) - 16;
    a = 500 * (f(x) - f(y));
    b = 200 * (f(y) - f(z));
}

Lab Lab::polar(double lightness, double chroma, double hueDegrees)
{
    const double h = hueDegrees * Shading::degrees;
    return {lightness, chroma * std::cos(h), chroma * std::sin(h)};
}

double Lab::chroma() const
{
    return std::hypot(a, b);
}

double Lab::hue() const
{
    return std::atan2(b, a) / Shading::degrees;
}

HandProfile::Colour Lab::colour() const
{
    const double fy = (l + 16) / 116;
    const double x = inverse(fy + a / 500) * whiteX;
    const double y = inverse(fy);
    const double z = inverse(fy - b / 200) * whiteZ;
    return {encoded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
            encoded(-0.969266 * x + 1.8760108 * y + 0.041556 * z),
            encoded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}
