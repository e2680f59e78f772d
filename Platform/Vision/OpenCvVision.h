#pragma once

// Vision on OpenCV: the NanoDet detector of the shipped models for cats and dogs, GrabCut for
// foreground masks.
// Promise:
// - The models are read from `modelDirectory` when the layer is made; defaultModelDirectory() is
//   the installed one beside the program, or the build tree's when the program runs from there.
// - recognizeAnimals reports every cat or dog the detector finds on the picture and its mirror
//   image (scores averaged over both views; a box of at least 1 % of the picture, kept over any
//   overlapping box that scores higher in another class, its best class cat or dog at 0.3 or
//   more), best first, each labelled catIdentifier and dogIdentifier with the box's two scores,
//   the more confident first. A person or an object is never reported. It answers std::nullopt
//   when the models could not be read or the picture is empty.
// - foregroundInstances runs GrabCut at a working size of 256 pixels: outside `around` is
//   background, a band inside its edges (not where it meets the picture's edge) probably
//   background, its centre foreground; without a box, the picture's middle is the seed. The
//   mask is scaled back up with its edge refined against the picture (at up to 1024 pixels, then to
//   the picture's size), and each connected region becomes one instance, the largest labelled 1 (at
//   most 255; specks under 1 % of the largest are dropped). It answers one observation, possibly
//   without instances, or std::nullopt when the picture is under 8 pixels a side at the working size
//   (a strip more than 32 times as long as it is wide) or segmentation fails.
// - Both requests give the same answer for the same picture every time. Requests never modify the
//   picture; concurrent calls are safe (detector runs are serialised).

#include "Platform/Vision/Vision.h"

#include <QString>

#include <memory>

namespace Platform {

class NanoDet;

class OpenCvVision final : public Vision {
public:
    explicit OpenCvVision(const QString& modelDirectory = defaultModelDirectory());
    ~OpenCvVision() override;

    [[nodiscard]] static QString defaultModelDirectory();

    [[nodiscard]] std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage& picture) const override;
    [[nodiscard]] std::optional<std::vector<InstanceObservation>>
    foregroundInstances(const QImage& picture, const std::optional<QRectF>& around) const override;

private:
    std::unique_ptr<NanoDet> m_detector;   // none when the models could not be read
};

}   // namespace Platform
