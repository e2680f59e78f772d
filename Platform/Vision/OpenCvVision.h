#pragma once

// Vision on OpenCV: the NanoDet detector of the shipped models for cats and dogs, the palm detector
// and hand-landmark model for hands (see HandPose.h), the frontal-face cascade for faces, GrabCut
// for foreground masks.
// Promise:
// - The detector is read from `modelDirectory` when the layer is made, the hand models and the face
//   cascade on their first request (a photo import needs neither); defaultModelDirectory() is the
//   installed one as seen from the installed program or its helpers, or the build tree's when the
//   program runs from there.
// - recognizeAnimals reports every cat or dog the detector finds on the picture and its mirror
//   image (scores averaged over both views, the first alone when its strongest score is a cat's or
//   a dog's of 0.6 or more; a box of at least 1 % of the picture, kept over any
//   overlapping box that scores higher in another class, its best class cat or dog at 0.3 or
//   more), best first, each labelled catIdentifier and dogIdentifier with the box's two scores,
//   the more confident first. A box smaller than half the picture is looked at again on its own crop:
//   when the crop sees another animal there (a bird, horse, sheep, cow, bear or teddy bear scoring
//   above the pet) the box is dropped, otherwise its scores are the mean of both looks. A box whose
//   two best other classes together score nine tenths of its pet's score or more, in the crop's
//   look or in the mean, is dropped too.
//   A person or an object is never reported. It answers std::nullopt
//   when the models could not be read or the picture is empty.
// - foregroundInstances runs GrabCut at a working size of 256 pixels: outside `around` is
//   background, a band inside its edges (not where it meets the picture's edge) probably
//   background, its centre foreground; without a box, the picture's middle is the seed. The
//   mask is scaled back up with its edge refined against the picture (at up to 1024 pixels, then to
//   the picture's size), and each connected region becomes one instance, the largest labelled 1 (at
//   most 255; specks under 1 % of the largest are dropped). It answers one observation, possibly
//   without instances, or std::nullopt when the picture is under 8 pixels a side at the working size
//   (a strip more than 32 times as long as it is wide) or segmentation fails.
// - detectHands finds at most `maximumHands` hands on a copy of the picture no larger than 1024
//   pixels, each with its 21 joints (a joint outside the picture has a quarter of the hand's
//   presence as its confidence, every other joint the presence itself), right or left by the
//   model's handedness (unknown at exactly one half). Open hands are found in any turn but hanging
//   down; fists and hands seen edge-on mostly are not. std::nullopt when the models could not be
//   read, the picture is empty or maximumHands is below 1.
// - HandTracker follows the hands of a camera's frames: it detects on the first frame and then
//   re-crops each hand from its landmarks of the frame before, detecting afresh when a hand's
//   presence drops below 0.9 (0.85 with the lite landmark model) or the frame size changes. One
//   tracker per camera, on one thread.
// - detectFaces reports faces seen from the front, each at least a tenth of the picture's shorter
//   side, from OpenCV's LBP frontal-face cascade in `cascadeDirectory` (a third of the Haar
//   cascade's cost, for as many faces found on our pictures); std::nullopt when the cascade could
//   not be read.
// - Every request gives the same answer for the same picture every time. Requests never modify the
//   picture; concurrent calls are safe (detector runs are serialised).

#include "Platform/Vision/HandPose.h"
#include "Platform/Vision/Vision.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <mutex>

namespace Platform {

class NanoDet;

class OpenCvVision final : public Vision {
public:
    // Debian's opencv-data puts its LBP cascades here.
    static constexpr const char* standardCascadeDirectory = "/usr/share/opencv4/lbpcascades";

    explicit OpenCvVision(const QString& modelDirectory = defaultModelDirectory(),
                          const QString& cascadeDirectory = QString::fromLatin1(standardCascadeDirectory),
                          HandPose::Landmarks handLandmarks = HandPose::Landmarks::full);
    ~OpenCvVision() override;

    class HandTracker {
    public:
        // The vision layer must outlive its trackers.
        HandTracker(const OpenCvVision& vision, int maximumHands);
        ~HandTracker();
        HandTracker(const HandTracker&) = delete;
        HandTracker& operator=(const HandTracker&) = delete;
        [[nodiscard]] std::optional<std::vector<HandObservation>> next(const QImage& frame);

    private:
        const HandPose* m_pose;
        int m_maximumHands;
        std::vector<HandPose::Hand> m_previous;
        cv::Size m_size;
    };

    [[nodiscard]] static QString defaultModelDirectory();

    [[nodiscard]] std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage& picture) const override;
    [[nodiscard]] std::optional<std::vector<InstanceObservation>>
    foregroundInstances(const QImage& picture, const std::optional<QRectF>& around) const override;
    [[nodiscard]] std::optional<std::vector<HandObservation>> detectHands(const QImage& picture,
                                                                        int maximumHands) const override;
    [[nodiscard]] std::optional<std::vector<QRectF>> detectFaces(const QImage& picture) const override;

private:
    struct Faces;
    // Read on first use, once; null when they could not be read.
    [[nodiscard]] const HandPose* hands() const;
    [[nodiscard]] Faces* faces() const;

    std::unique_ptr<NanoDet> m_detector;   // none when the models could not be read
    std::filesystem::path m_models;
    HandPose::Landmarks m_handLandmarks;
    QString m_cascadeDirectory;
    mutable std::once_flag m_handsRead;
    mutable std::unique_ptr<HandPose> m_hands;
    mutable std::once_flag m_facesRead;
    mutable std::unique_ptr<Faces> m_faces;
};

}   // namespace Platform
