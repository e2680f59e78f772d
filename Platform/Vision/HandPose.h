#pragma once

// Hand pose with the model package's palm detector and full hand-landmark model, run by OpenCV's
// DNN module.
// Promise:
// - The constructor reads "handdetect" and "handlandmark-full" (or, for live frames,
//   "handlandmark-lite": half the cost, joints within a few pixels of the full model's) from
//   `modelDirectory`; it throws GraphModel::Error when they cannot be read.
// - detect() finds at most `maximumHands` hands on a picture: the palm detector runs on the
//   picture letterboxed into its 256-pixel square (a stretched square finds fingertips, not palms)
//   and its boxes are decoded with the detector's anchors; each palm scoring at least 0.5 gives a
//   crop of 2.6 times its box, turned so that wrist to middle knuckle points up, on which the
//   landmark model runs; the crop is made again once from those landmarks and the model run on
//   it. A hand is kept when the model's presence score is at least 0.9, and hands that cover the
//   same place are kept once.
// - Each hand holds its 21 joints in the picture's pixels (origin top left), the presence score,
//   and the model's handedness: the probability that the hand is a right hand in the picture as
//   given (measured: 0.09 on a left palm, 0.94 on its mirror image).
// - track() finds the hands of a camera frame from those of the previous frame (re-cropped from
//   their landmarks) and detects afresh when there were none or one of them lost its presence:
//   below 0.9, or below 0.85 with the lite model, whose presence on a hand in plain view mostly
//   lies between 0.85 and 0.97, and on a hand that has left below 0.01.
// - Known limits: fists and hands seen edge-on are mostly missed; hands much smaller than a
//   twentieth of the picture are not found; a hand hanging fingers down is often missed.
// - Runs are serialised; a HandPose is safe to share between threads.

#include "Platform/Vision/GraphModel.h"

#include <opencv2/core.hpp>

#include <array>
#include <filesystem>
#include <mutex>
#include <vector>

namespace Platform {

class HandPose {
public:
    static constexpr int palmSide = 256;
    static constexpr int landmarkSide = 224;
    static constexpr float minPalmScore = 0.5F;
    static constexpr float minPresence = 0.9F;
    // Lower still and a tracked crop drifts further from where a fresh detection puts the hand.
    static constexpr float minLiteTrackedPresence = 0.85F;

    struct Hand {
        std::array<cv::Point2f, 21> joints;   // pixels of the picture, origin top left
        float presence = 0;
        float rightness = 0.5F;   // probability of a right hand in the picture as given
    };
    struct Palm {
        cv::Point2f centre;   // pixels
        float side = 0;       // the box's longer side, pixels
        float rotation = 0;   // radians: the turn that makes wrist to middle knuckle point up
        float score = 0;
    };

    enum class Landmarks { full, lite };

    explicit HandPose(const std::filesystem::path& modelDirectory, Landmarks landmarks = Landmarks::full);

    // `rgb` is 8-bit, 3 channels.
    [[nodiscard]] std::vector<Palm> palms(const cv::Mat& rgb) const;
    [[nodiscard]] std::vector<Hand> detect(const cv::Mat& rgb, int maximumHands) const;
    [[nodiscard]] std::vector<Hand> track(const cv::Mat& rgb, const std::vector<Hand>& previous, int maximumHands) const;

private:
    // The landmark model on a square crop of `side` pixels about `centre`, turned by `rotation`.
    [[nodiscard]] Hand landmarks(const cv::Mat& rgb, cv::Point2f centre, float side, float rotation) const;
    [[nodiscard]] Hand refined(const cv::Mat& rgb, const Hand& hand) const;

    mutable std::mutex m_lock;   // a network keeps its buffers between runs
    mutable cv::dnn::Net m_palmNet;
    mutable cv::dnn::Net m_landmarkNet;
    float m_trackedPresence;
    std::string m_palmOutput;
    std::vector<std::string> m_landmarkOutputs;
    std::vector<cv::Point2f> m_anchors;
};

}   // namespace Platform
