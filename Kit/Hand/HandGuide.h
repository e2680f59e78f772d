#pragma once

// Judging a hand pose for the photo that is measured: a flat, open hand, fingers up and together,
// whole, large enough, beside the face and held still. Pure rules; the self-timer is HandShutter.

#include "Platform/Vision/Vision.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace HandGuide {

// The 21 joints in the vision layer's order (its HandObservation::joints index).
enum class Joint {
    wrist, thumbCMC, thumbMP, thumbIP, thumbTip,
    indexMCP, indexPIP, indexDIP, indexTip,
    middleMCP, middlePIP, middleDIP, middleTip,
    ringMCP, ringPIP, ringDIP, ringTip,
    littleMCP, littlePIP, littleDIP, littleTip,
};
inline constexpr int jointCount = 21;
[[nodiscard]] const std::array<Joint, jointCount>& allJoints();
[[nodiscard]] std::string_view name(Joint joint);
// Finger i of one list belongs to finger i of the other: index, middle, ring, little.
inline constexpr std::array<Joint, 4> knuckles{Joint::indexMCP, Joint::middleMCP, Joint::ringMCP, Joint::littleMCP};
inline constexpr std::array<Joint, 4> tips{Joint::indexTip, Joint::middleTip, Joint::ringTip, Joint::littleTip};

enum class Chirality { left, right };

inline constexpr float minConfidence = 0.3F;
inline constexpr int minJoints = 10;
inline constexpr double minLength = 0.3;   // hand length, in image heights
inline constexpr double maxLength = 0.58;
inline constexpr double edgeMargin = 0.03;
inline constexpr double wristMargin = 0.06;
inline constexpr double maxTilt = 30;   // degrees
inline constexpr double minExtension = 1.55;
inline constexpr double maxSpread = 1.45;
inline constexpr double maxFaceOverlap = 0.2;
inline constexpr double maxMovement = 0.03;   // image heights between two analysed frames

// Joints in normalised image coordinates (0 to 1, origin at the lower left, not mirrored).
// A joint is usable when present, finite, and its confidence absent or at least minConfidence;
// every other joint counts as missing.
struct Pose {
    std::map<Joint, QPointF> joints;
    std::map<Joint, float> confidences;   // 0 to 1
    std::optional<Chirality> chirality;
    double aspect = 1;   // the image's width over its height

    Pose() = default;
    Pose(std::map<Joint, QPointF> joints, std::map<Joint, float> confidences, std::optional<Chirality> chirality,
         double aspect);
    // Every joint the observation holds, whatever its confidence.
    Pose(const Platform::Vision::HandObservation& observation, double aspect);

    // The pose with the greatest length (none counts as 0; the earlier wins a tie).
    [[nodiscard]] static std::optional<Pose> largest(const std::vector<Platform::Vision::HandObservation>& observations,
                                                     double aspect);

    [[nodiscard]] std::optional<QPointF> point(Joint joint) const;
    // x multiplied by aspect: both axes in image heights.
    [[nodiscard]] std::optional<QPointF> square(Joint joint) const;
    [[nodiscard]] std::map<Joint, QPointF> confident() const;
    // The smallest box holding every usable point (x(), y() its lower left corner).
    [[nodiscard]] std::optional<QRectF> bounds() const;
    // Wrist to middle tip, or 2.1 × wrist to middle knuckle, in image heights.
    [[nodiscard]] std::optional<double> length() const;
    [[nodiscard]] Pose mirrored() const;

    friend bool operator==(const Pose&, const Pose&) = default;
};

// Lean from upright in degrees: 0 fingers up, 90 sideways, 180 down.
[[nodiscard]] std::optional<double> tilt(const Pose& pose);
// Mean of wrist-to-tip over wrist-to-knuckle.
[[nodiscard]] std::optional<double> extension_(const Pose& pose);
// Fingertip span over knuckle span.
[[nodiscard]] std::optional<double> spread(const Pose& pose);
// Looking from the wrist to the fingers, whether the index side lies to the left in the image.
[[nodiscard]] std::optional<bool> thumbOnLeft(const Pose& pose);
// Whether the back of the hand faces the camera.
[[nodiscard]] std::optional<bool> facesCamera(const Pose& pose);

enum class Advice {
    noHand, moveBack, centre, moveCloser, fingersUp, openHand, fingersTogether, moveAside, showBack, hold, ready,
};
[[nodiscard]] const std::array<Advice, 11>& allAdvice();
[[nodiscard]] QString message(Advice advice);

enum class FacingCheck { off, on };

// The first rule that applies; `face` is the user's face box in normalised coordinates.
[[nodiscard]] Advice advise(const std::optional<Pose>& pose, const std::optional<Pose>& previous,
                            const std::optional<QRectF>& face, FacingCheck checksFacing);

}   // namespace HandGuide
