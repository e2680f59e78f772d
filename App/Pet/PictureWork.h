#pragma once

// The heavy picture work behind the pet model's imports and its hand: cutting a pet out of a
// photo, measuring and painting a hand from one, and painting a stored hand's petting frames.
// Called on worker threads, so an implementation must be safe to call from any thread at once.

#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/PaintedHand.h"
#include "Kit/Pet/PetCutout.h"

#include <QImage>

#include <vector>

namespace Platform {
class Vision;
}

class PictureWork {
public:
    virtual ~PictureWork() = default;
    // Throws PetCutout::Failure when the photo shows no cat or dog.
    [[nodiscard]] virtual PetCutout::Result cutOut(const QImage& photo) const = 0;
    // Throws HandCutout::Failure when the photo shows no usable hand.
    [[nodiscard]] virtual PaintedHand paintHand(const QImage& photo) const = 0;
    // Open to curled.
    [[nodiscard]] virtual std::vector<QImage> pettingFrames(const HandProfile& profile) const = 0;

    static constexpr int frameHeight = 256;   // pixels of each petting frame

protected:
    // The real petting frames, which need no vision.
    [[nodiscard]] static std::vector<QImage> paintPettingFrames(const HandProfile& profile);
};

// The real work on the shipped vision models and the hand painter.
class VisionPictureWork final : public PictureWork {
public:
    // The vision outlives this object.
    explicit VisionPictureWork(const Platform::Vision& vision) : m_vision(vision) {}

    [[nodiscard]] PetCutout::Result cutOut(const QImage& photo) const override;
    [[nodiscard]] PaintedHand paintHand(const QImage& photo) const override;
    [[nodiscard]] std::vector<QImage> pettingFrames(const HandProfile& profile) const override;

private:
    const Platform::Vision& m_vision;
};
