#pragma once

// Vision on OpenCV: haar cascades for cat faces and GrabCut for foreground masks, with no trained
// weights beyond the cascades of Debian's opencv-data.
// Promise:
// - recognizeAnimals finds cats by their faces (the two frontal cat-face cascades, tried in turn on a
//   copy of 720 pixels), each reported as one object labelled catIdentifier whose box is the face
//   widened to an estimate of the whole animal. Dogs are never told apart: when no cat is found, a
//   main subject that stands clearly apart from its background is reported as one object labelled
//   animalIdentifier, boxed by that subject; when nothing stands out the list is empty. A cat whose
//   face the cascades miss (turned away, small in the frame) is reported as such a subject. It answers
//   std::nullopt when the cascades cannot be read from `cascadeDirectory` or the picture is empty.
// - foregroundInstances runs GrabCut at a working size of 192 pixels, seeded from `around` or, without
//   it, from the picture's centre, and lets the subject grow past the seed where its colours do; the
//   mask is scaled back up with its edge refined against the picture (at up to 1024 pixels, then to
//   the picture's size), and each connected region becomes one instance, the largest labelled 1 (at
//   most 255; specks under 1 % of the largest are dropped). It answers one observation, possibly
//   without instances, or std::nullopt when the picture is under 8 pixels a side at the working size
//   (a strip more than 24 times as long as it is wide) or segmentation fails.
// - Requests never modify the picture; concurrent calls are safe (cascade runs are serialised). A
//   2048-pixel photo takes both requests in under a second on one core.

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
