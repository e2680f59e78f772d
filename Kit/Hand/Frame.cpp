#include "Kit/Hand/Frame.h"

#include "Kit/Hand/Anatomy.h"

#include <algorithm>
#include <cmath>

namespace {

// The picture starts this far above the wrist: a short piece of forearm.
constexpr double forearm = 0.36;
// No hand picture is wider than this; keeps a wild profile from asking for a huge allocation.
constexpr double maxWidth = 16384;

}   // namespace

Frame::Frame(const HandProfile& profile, int height) : height(height)
{
    double xMin = INFINITY;
    double xMax = -INFINITY;
    double reach = 0;
    for (const double curl : {0.0, 1.0}) {
        const Anatomy anatomy(profile, curl);
        const auto track = [&](const std::vector<QPointF>& points) {
            for (const QPointF& p : points) {
                if (p.y() > -forearm) {
                    xMin = std::min(xMin, p.x());
                    xMax = std::max(xMax, p.x());
                }
            }
        };
        track(anatomy.palm);
        for (const Tube& tube : anatomy.tubes)
            track(tube.outline(0.02));
        reach = std::max(reach, anatomy.bottom());
    }
    scale = (height - 2) / (reach + forearm);
    double span = xMax - xMin;
    if (!std::isfinite(span) || !std::isfinite(scale)) {
        span = 0;
        xMin = 0;
    }
    const double pixels = std::ceil(span * scale + 4);
    width = static_cast<int>(std::isfinite(pixels) ? std::clamp(pixels, 4.0, maxWidth) : 4.0);
    left = xMin - (width / scale - span) / 2;
}
