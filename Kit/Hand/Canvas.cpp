/*
 * Turns outlines into float masks and works on them for the hand renderer: fill rasterises
 * smoothed polygons, blur softens a mask, and castShadows marches from each covered pixel towards
 * the light and blurs what it finds. Reads past an edge through sample or blur take the nearest
 * edge value. blur hands back a mask of another size unchanged; sample, nearHand and castShadows
 * need masks of the canvas's own size.
 */
#include "Kit/Hand/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The largest blur radius worth running: beyond the picture's size every value is the mean.
constexpr int maxRadius = 1 << 15;

// n must be at least 1, or there is no index to give.
int clampIndex(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

}   // namespace

QPainterPath Canvas::smooth(const std::vector<QPointF>& points)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const std::size_t n = points.size();
    if (n < 3)
        return path;
    path.moveTo(points[0]);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF& p0 = points[(i + n - 1) % n];
        const QPointF& p1 = points[i];
        const QPointF& p2 = points[(i + 1) % n];
        const QPointF& p3 = points[(i + 2) % n];
        // Each span leaves p1 along a sixth of p0 to p2 and reaches p2 along a sixth of p1 to p3,
        // so neighbours share a tangent. On the square (0, 0), (6, 0), (6, 6), (0, 6) the first
        // span's control points are (1, −1) and (5, −1).
        path.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
    }
    path.closeSubpath();
    return path;
}

Canvas::Mask Canvas::fill(const std::vector<std::vector<QPointF>>& polygons) const
{
    Mask mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
    if (width <= 0 || height <= 0)
        return mask;
    QImage coverage(width, height, QImage::Format_Alpha8);
    if (coverage.isNull())
        return mask;
    // A new QImage starts with undefined pixels.
    coverage.fill(0);
    {
        // The enclosing block ends the painter before the pixels are read.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Qt's rows start at the top, as the mask's do, and hand y grows downwards: no flip.
        painter.scale(scale, scale);
        // Applied to points before the scaling: with origin (−0.5, −1) and scale 100, hand point
        // (0, 0) lands on pixel corner (50, 100).
        painter.translate(-origin.x(), -origin.y());
        for (const std::vector<QPointF>& polygon : polygons)
            painter.drawPath(smooth(polygon));
    }
    // Row by row: the image pads its lines to four bytes.
    for (int y = 0; y < height; ++y) {
        const uchar* line = coverage.constScanLine(y);
        float* out = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = line[x] / 255.0f;
    }
    return mask;
}

Canvas::Mask Canvas::blur(const Mask& mask, double sigma) const
{
    Mask result = mask;
    if (width <= 0 || height <= 0 || mask.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return result;
    const double rounded = std::isfinite(sigma) ? std::round(sigma) : 1;
    // Three box passes of radius r have the variance r(r + 1), so they come close to a Gaussian of
    // about that radius: for a sigma of 3.4, r is 3, the window 7 wide and the deviation about
    // 3.5.
    const int r = static_cast<int>(std::clamp(rounded, 1.0, static_cast<double>(maxRadius)));
    const float weight = 1.0f / static_cast<float>(2 * r + 1);
    const int w = width;
    const int h = height;
    Mask buffer(result.size());
    std::vector<float> sums(static_cast<std::size_t>(w));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const float* in = result.data() + static_cast<std::size_t>(y) * w;
            float* out = buffer.data() + static_cast<std::size_t>(y) * w;
            float sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += in[clampIndex(i, w)];
            // Clamped indices only near the ends; the same sums in the same order in between.
            const int inner = std::min(r, w);
            // With w = 10 and r = 3 the middle loop covers 3 to 5, where l + r + 1 is at most 9
            // and l − r at least 0. For a radius wider than the row it is empty and the clamped
            // loops do all the work.
            const int outer = std::max(w - r - 1, inner);
            int l = 0;
            for (; l < inner; ++l) {
                out[l] = weight * sum;
                sum += in[clampIndex(l + r + 1, w)];
                sum -= in[clampIndex(l - r, w)];
            }
            for (; l < outer; ++l) {
                out[l] = weight * sum;
                sum += in[l + r + 1];
                sum -= in[l - r];
            }
            for (; l < w; ++l) {
                out[l] = weight * sum;
                sum += in[clampIndex(l + r + 1, w)];
                sum -= in[clampIndex(l - r, w)];
            }
        }
        // The vertical pass runs all columns at once, row by row, for the cache's sake; each
        // column's sum sees the same values in the same order as a pass down the column would.
        const auto row = [&](int y) { return buffer.data() + static_cast<std::size_t>(clampIndex(y, h)) * w; };
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = -r; i <= r; ++i) {
            const float* in = row(i);
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        for (int l = 0; l < h; ++l) {
            float* out = result.data() + static_cast<std::size_t>(l) * w;
            const float* add = row(l + r + 1);
            const float* sub = row(l - r);
            for (int x = 0; x < w; ++x) {
                out[x] = weight * sums[x];
                sums[x] += add[x];
                sums[x] -= sub[x];
            }
        }
    }
    return result;
}

float Canvas::sample(const Mask& mask, int x, int y) const
{
    return mask[static_cast<std::size_t>(clampIndex(y, height)) * width + clampIndex(x, width)];
}

bool Canvas::nearHand(const Mask& mask, int x, int y) const
{
    return sample(mask, x - 2, y) > 0 || sample(mask, x + 2, y) > 0 || sample(mask, x, y - 2) > 0
           || sample(mask, x, y + 2) > 0;
}

Canvas::Mask Canvas::castShadows(const Mask& heights, const Owners& owner, const Mask& alpha) const
{
    Mask result(heights.size(), 0.0f);
    const float soft = std::max(static_cast<float>(scale * 0.006), 1.0f);
    // The probes' offsets, the same for every pixel: x + round(−0.63 d) is round(x − 0.63 d) for
    // the whole-numbered x of a pixel, halves rounded away from zero.
    constexpr int probes = 12;
    std::array<int, probes> dx{}, dy{};
    std::array<float, probes> rise{};
    for (int k = 1; k <= probes; ++k) {
        // At scale 200 the last probe is 20 pixels away, at offset (−13, −15), where the ray has
        // risen 8.4 pixels.
        const double d = scale * 0.1 * k / probes;
        dx[k - 1] = static_cast<int>(std::floor(-0.63 * d + 0.5));
        dy[k - 1] = static_cast<int>(std::floor(-0.77 * d + 0.5));
        rise[k - 1] = static_cast<float>(0.42 * d);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * width + x;
            if (!(alpha[p] > 0.05f))
                continue;
            const int o = owner[p];
            // A palm pixel without height has no surface to receive a shadow.
            if (o < 0 && !(heights[p] > 0))
                continue;
            float best = 0;
            for (int k = 0; k < probes; ++k) {
                const int px = x + dx[k];
                const int py = y + dy[k];
                // Later probes lie farther the same way, so none of them can come back inside.
                if (px < 0 || py < 0 || px >= width || py >= height)
                    break;
                const std::size_t probe = static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px);
                const int o2 = owner[probe];
                // The palm casts no shadow, and a tube casts none on itself.
                if (o2 >= 0 && o2 != o) {
                    const float v = std::min((heights[probe] - (rise[k] + heights[p])) / soft, 1.0f);
                    if (v > best)
                        best = v;
                }
            }
            result[p] = best;
        }
    }
    return blur(result, std::max(scale * 0.01, 1.0));
}
