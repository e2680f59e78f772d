#pragma once

// Vision on OpenCV: haar cascades for cat faces and GrabCut for foreground masks, with no trained
// weights beyond the cascades of Debian's opencv-data.
// Promise:
// - recognizeAnimals finds cats by their faces (the frontal cat-face cascades), each reported as one
//   object labelled catIdentifier whose box is the face widened to an estimate of the whole animal.
//   Dogs are never told apart: when no cat is found, a main subject that stands clearly apart from
//   its background is reported as one object labelled animalIdentifier, boxed by that subject; when
//   nothing stands out the list is empty. It answers std::nullopt when the cascades cannot be read
//   from `cascadeDirectory` or the picture is empty.
// - foregroundInstances segments at a working size of at most 512 pixels, seeded from `around` or,
//   without it, from the picture's centre; the mask is scaled back to the picture's size with its
//   edge refined against the picture, and each connected region becomes one instance, the largest
//   labelled 1 (at most 255; specks are dropped). It answers one observation, possibly without
//   instances, or std::nullopt when the picture is empty or segmentation fails.
// - Requests never modify the picture; concurrent calls are safe (cascade runs are serialised).

#include "Platform/Vision/Vision.h"

#include <QString>

#include <memory>

namespace Platform {

class OpenCvVision final : public Vision {
public:
    explicit OpenCvVision(const QString& cascadeDirectory = QStringLiteral("/usr/share/opencv4/haarcascades"));
    ~OpenCvVision() override;

    [[nodiscard]] std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage& picture) const override;
    [[nodiscard]] std::optional<std::vector<InstanceObservation>>
    foregroundInstances(const QImage& picture, const std::optional<QRectF>& around) const override;

private:
    struct Cascades;   // keeps OpenCV out of this header
    std::unique_ptr<Cascades> m_cascades;
};

}   // namespace Platform
