#pragma once

// The small numeric helpers of the hand's geometry and shading. Every limit here turns a value
// that is not a number into the lower bound, so that no NaN travels on into pixels.

#include <cmath>

namespace Shading {

// Limits x to 0...1; a value that is not a number gives 0.
[[nodiscard]] inline double clamp01(double x)
{
    return x > 0 ? (x < 1 ? x : 1) : 0;
}

// Limits x to lo...hi; a value that is not a number gives lo.
[[nodiscard]] inline double limit(double x, double lo, double hi)
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

// Either edge may fall (b < a); equal edges divide by zero, which clamp01 turns into 0 or 1.
[[nodiscard]] inline double smoothstep(double a, double b, double x)
{
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

[[nodiscard]] inline double smootherstep(double a, double b, double x)
{
    const double t = clamp01((x - a) / (b - a));
    return t * t * t * (t * (6 * t - 15) + 10);
}

// An sRGB component to linear light.
[[nodiscard]] inline double linear(double c)
{
    if (!(c > 0))
        return 0;
    if (c > 1)
        return 1;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Linear light to an sRGB component; the caller keeps v in 0...1.
[[nodiscard]] inline double encode(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

constexpr double degrees = 3.14159265358979323846 / 180;

}   // namespace Shading
