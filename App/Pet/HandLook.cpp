/*
 * Compares two hand looks by kind and QImage cache keys, which null images share.
 */
#include "App/Pet/HandLook.h"

#include <algorithm>

bool operator==(const HandLook& a, const HandLook& b)
{
    const auto same = [](const QImage& x, const QImage& y) { return x.cacheKey() == y.cacheKey(); };
    return a.kind == b.kind && same(a.image, b.image) && std::ranges::equal(a.frames, b.frames, same);
}
