#pragma once

// The shaping functions shared by the drawing rules: one ease and one hash, so that the hop
// schedule and the floaters stay tied to the same numbers on every run.

#include <cmath>

namespace Curves {

// x·x·(3 − 2x); the caller keeps x in 0 to 1.
[[nodiscard]] inline double smoothstep(double x)
{
    return x * x * (3 - 2 * x);
}

[[nodiscard]] inline double frac(double v)
{
    return v - std::floor(v);
}

// frac(sin(12.9898·n + 78.233) × 43758.5453) for a whole number n: a repeatable number in 0 to 1.
[[nodiscard]] inline double hash(double n)
{
    return frac(std::sin(12.9898 * n + 78.233) * 43758.5453);
}

}   // namespace Curves
