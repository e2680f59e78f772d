#pragma once

// The vision requests the photo and hand cut-outs and the hand guidance make, and the results they read.
// Promise: every request is a pure function of its arguments, safe to call from any thread at once;
// a request that cannot run answers std::nullopt instead of throwing. Boxes are normalised (0 to 1)
// with the origin at the lower left: x() and y() are the minimum corner, x() + width() and
// y() + height() the maximum one.

#include <QImage>
#include <QLatin1String>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace Platform {

class Vision {
public:
    struct Label {
        QString identifier;
        double confidence = 0;   // 0 to 1
    };
    struct RecognizedObject {
        QRectF boundingBox;
        std::vector<Label> labels;   // most confident first
    };
    struct InstanceObservation {
        QImage picture;        // the picture the request ran on
        QImage instanceMask;   // Format_Grayscale8 at the picture's size: 0 background, 1... an instance
        std::set<int> allInstances;
        enum class Crop { toExtent, none };
        // The picture where the mask holds one of `instances`, transparent elsewhere, cropped to the
        // extent of those pixels (or at the picture's size), as Format_RGBA8888_Premultiplied; none
        // when no pixel is chosen or the mask does not match the picture.
        [[nodiscard]] std::optional<QImage> maskedImage(const std::set<int>& instances, Crop crop = Crop::toExtent) const;
    };

    // One hand: its joints in normalised coordinates (origin at the lower left) of the picture as
    // given, each with a confidence from 0 to 1, in this order: wrist; thumb CMC, MP, IP, tip; then
    // the index, middle, ring and little finger, each MCP, PIP, DIP, tip.
    struct HandObservation {
        struct Point {
            QPointF location;
            float confidence = 0;
        };
        enum class Chirality { unknown, left, right };
        std::array<std::optional<Point>, 21> points;
        Chirality chirality = Chirality::unknown;
    };

    static constexpr QLatin1String catIdentifier{"Cat"};
    static constexpr QLatin1String dogIdentifier{"Dog"};

    Vision() = default;
    Vision(const Vision&) = delete;
    Vision& operator=(const Vision&) = delete;
    virtual ~Vision() = default;

    // Animals in the picture, most confident first; an empty list when none is found.
    [[nodiscard]] virtual std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage& picture) const = 0;
    // Foreground instances; `around` is the box the subject is expected in, when known.
    [[nodiscard]] virtual std::optional<std::vector<InstanceObservation>>
    foregroundInstances(const QImage& picture, const std::optional<QRectF>& around) const = 0;
    // At most `maximumHands` hands on a still picture; an empty list when there is none.
    [[nodiscard]] virtual std::optional<std::vector<HandObservation>> detectHands(const QImage& picture,
                                                                                int maximumHands) const = 0;
    // The boxes of the faces seen from the front; an empty list when there is none.
    [[nodiscard]] virtual std::optional<std::vector<QRectF>> detectFaces(const QImage& picture) const = 0;
};

}   // namespace Platform
