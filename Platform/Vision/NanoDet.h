#pragma once

// The NanoDet object detector (80 COCO classes) of the model package, run by OpenCV's DNN module.
// Promise:
// - The constructor reads "nanodet.json" and its weights from `modelDirectory`, rewritten to the
//   channels-last form the importer needs; it throws GraphModel::Error when they cannot be read.
// - detect() letterboxes the picture into the 416-pixel input with the detector's own
//   normalisation, decodes each box from its distance bins, and suppresses overlapping boxes of
//   any class, keeping the best-scored one; the result holds every kept box scoring at least
//   `minScore` in some class, best first, with the scores of all 80 classes.
// - Runs are serialised; the detector is safe to share between threads.

#include "Platform/Vision/GraphModel.h"

#include <opencv2/core.hpp>

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace Platform {

class NanoDet {
public:
    static constexpr int inputSide = 416;
    static constexpr int classCount = 80;
    static constexpr int binCount = 11;   // distances 0 to 10 strides, one bin each
    static constexpr int personClass = 0, birdClass = 14, catClass = 15, dogClass = 16, horseClass = 17, sheepClass = 18,
                         cowClass = 19, bearClass = 21, teddyBearClass = 77;
    static constexpr std::array<int, 3> strides{8, 16, 32};

    struct Detection {
        cv::Rect2f box;   // in the picture's pixels, origin top left
        std::array<float, classCount> scores{};
        int bestClass = 0;
        [[nodiscard]] float score() const { return scores[std::size_t(bestClass)]; }
    };
    // One level's raw outputs, channels-first: class scores (80 × h × w, after the sigmoid) and
    // distance bins (4 × 11 × h × w: left, top, right, bottom).
    struct Level {
        cv::Mat scores;
        cv::Mat distances;
    };

    explicit NanoDet(const std::filesystem::path& modelDirectory);

    // The network's outputs for an input blob of 1 × 3 × 416 × 416 (already normalised).
    [[nodiscard]] std::vector<Level> run(const cv::Mat& blob) const;
    // `bgr` is 8-bit, 3 channels.
    [[nodiscard]] std::vector<Detection> detect(const cv::Mat& bgr, float minScore) const;
    // detect() on the picture and on its mirror image, each box's scores averaged with those of
    // the mirrored box that overlaps it most (when one does): a close-up that looks half like a
    // dog from one side rarely does from both. When the picture's strongest score is a cat's or
    // a dog's of at least `decisive`, the first view alone answers: the second look would cost as
    // much again to confirm what is plain.
    [[nodiscard]] std::vector<Detection> detectBothWays(const cv::Mat& bgr, float minScore, float decisive) const;

    // The detector on the crop of `picture` (8-bit RGB) around `box` (pixels of a copy `scale` times
    // smaller, grown by a quarter of its size on each side): the crop's detection that overlaps the
    // box most, its box in the copy's pixels; none when no detection overlaps it or the crop holds
    // more than half the picture.
    [[nodiscard]] std::optional<Detection> recheck(const cv::Mat& picture, const cv::Rect2f& box, double scale) const;
    // The best score of the animals that a small detector mistakes for cats and dogs: birds, horses,
    // sheep, cows, bears and teddy bears.
    [[nodiscard]] static float rivalScore(const Detection& d);
    // The sum of the two best scores of the classes other than cats and dogs: a pig, a monkey or a
    // marmot that passes for a pet mostly scores as something else as well.
    [[nodiscard]] static float otherScore(const Detection& d);

private:
    mutable std::mutex m_lock;   // a network keeps its buffers between runs
    mutable cv::dnn::Net m_net;
    std::vector<std::string> m_outputs;   // per level: scores, then distances
};

}   // namespace Platform
