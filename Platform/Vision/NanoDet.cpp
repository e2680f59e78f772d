/*
 * Detects objects on a 416-pixel input and turns the network's grid outputs into scored boxes in
 * the picture's pixels. The constructor chooses the six output tensors; detect() prepares the
 * input, passes it to run(), which holds the mutex for the network and checks the output sizes,
 * then decodes the cells and removes overlapping boxes. detectBothWays() and recheck() build on
 * detect(), with a mirrored view and with a closer crop. rivalScore() and otherScore() only read a
 * finished detection's class scores.
 */
#include "Platform/Vision/NanoDet.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// The detector was trained on BGR pictures normalised by these (per channel, 0 to 255 scale).
const cv::Scalar mean(103.53, 116.28, 123.675);
const cv::Scalar deviation(57.375, 57.12, 58.395);
constexpr float overlapLimit = 0.5f;   // intersection over union above which the lesser box goes

// The 4-dimensional tensor an output reads before the graph flattens it for its consumers.
std::string unflattened(const GraphModel& model, std::string name)
{
    // Walks back from the output through nodes that only pass on or rearrange values, and stops at
    // the first node of another kind or at a name that no node has.
    for (const GraphModel::Node* node = model.find(name);
         node && (node->op == "Identity" || node->op == "Transpose" || node->op == "Reshape"); node = model.find(name))
        name = node->inputs.at(0);
    return model.resolved(name);
}

// The expected distance of a side, in strides, from its bins (a softmax over them).
float expectedDistance(const float* bins, std::size_t step)
{
    // Subtracting the largest bin makes every exponent zero or less, so exp cannot overflow, and
    // the largest adds exactly 1, so the sum cannot be zero. `step` is the gap between bins of one
    // side, which lie a whole plane apart.
    float top = bins[0];
    for (int i = 1; i < NanoDet::binCount; ++i)
        top = std::max(top, bins[std::size_t(i) * step]);
    float sum = 0, weighted = 0;
    for (int i = 0; i < NanoDet::binCount; ++i) {
        const float e = std::exp(bins[std::size_t(i) * step] - top);
        sum += e;
        weighted += e * float(i);
    }
    // The mean bin index, from 0 to 10. Weight shared equally by bins 2 and 3 gives 2.5 strides,
    // which is 20 pixels at stride 8.
    return weighted / sum;
}

float overlap(const cv::Rect2f& a, const cv::Rect2f& b)
{
    const float shared = (a & b).area();
    // The floor on the union makes two empty boxes overlap by 0 instead of dividing by zero.
    return shared / std::max(1e-6f, a.area() + b.area() - shared);
}

}   // namespace

NanoDet::NanoDet(const std::filesystem::path& modelDirectory)
{
    GraphModel model = GraphModel::read(modelDirectory / "nanodet.json");
    model.splitFusedOps();
    model.toChannelsLast();
    // The graph's outputs, scores of the three levels first, then their distances.
    for (const char* output : {"Identity", "Identity_1", "Identity_2", "Identity_3", "Identity_4", "Identity_5"})
        m_outputs.push_back(unflattened(model, output));
    m_net = model.net(m_outputs);
}

std::vector<NanoDet::Level> NanoDet::run(const cv::Mat& blob) const
{
    std::vector<cv::Mat> outs;
    {
        const std::lock_guard guard(m_lock);
        m_net.setInput(blob);
        m_net.forward(outs, m_outputs);
    }
    std::vector<Level> levels;
    for (std::size_t i = 0; i < strides.size(); ++i) {
        const int side = inputSide / strides[i];
        // Scores fill the first three outputs and distances the last three, so level i pairs
        // output i with output i + 3.
        const Level level{outs.at(i).clone(), outs.at(i + strides.size()).clone()};
        // detect() indexes these buffers by raw pointer, so a wrong size has to stop here. At
        // stride 8 the grid is 52 × 52: 216320 scores and 118976 distance values.
        if (level.scores.total() != std::size_t(classCount * side * side)
            || level.distances.total() != std::size_t(4 * binCount * side * side))
            throw GraphModel::Error("the detector's outputs have unexpected sizes");
        levels.push_back(level);
    }
    return levels;
}

std::vector<NanoDet::Detection> NanoDet::detect(const cv::Mat& bgr, float minScore) const
{
    if (bgr.empty())
        return {};
    // Letterboxed into the top-left corner; the margin takes the mean, which normalises to 0.
    const double scale = double(inputSide) / std::max(bgr.cols, bgr.rows);
    // 1920 × 1080 becomes 416 × 234. The clamp keeps the short side of a very thin picture at one
    // pixel or more.
    const cv::Size fitted(std::clamp(int(std::lround(bgr.cols * scale)), 1, inputSide),
                          std::clamp(int(std::lround(bgr.rows * scale)), 1, inputSide));
    cv::Mat resized;
    // Averaging suits shrinking; a picture smaller than the input is enlarged, where linear
    // interpolation is used.
    cv::resize(bgr, resized, fitted, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat input(inputSide, inputSide, CV_32FC3, cv::Scalar(0, 0, 0));
    // A view into `input`. Its size and type already match what the following calls write, so they
    // fill the view in place and the zeros around it stay as the margin.
    cv::Mat area = input(cv::Rect(cv::Point(0, 0), fitted));
    resized.convertTo(area, CV_32FC3);
    cv::subtract(area, mean, area);
    cv::divide(area, deviation, area);
    const std::vector<Level> levels = run(cv::dnn::blobFromImage(input));

    std::vector<Detection> candidates;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const int stride = strides[l], side = inputSide / stride;
        // Outputs are channels-first: the value of channel c for a cell lies at c × plane + cell.
        const std::size_t plane = std::size_t(side) * std::size_t(side);
        const auto* scores = levels[l].scores.ptr<float>();
        const auto* distances = levels[l].distances.ptr<float>();
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::size_t cell = std::size_t(y) * std::size_t(side) + std::size_t(x);
                Detection d;
                for (int c = 0; c < classCount; ++c) {
                    d.scores[std::size_t(c)] = scores[std::size_t(c) * plane + cell];
                    // score() reads the entry at bestClass, which starts at 0 and is filled in the
                    // first pass, so the comparison has a valid value from the start. Equal scores
                    // keep the lower class.
                    if (d.scores[std::size_t(c)] > d.score())
                        d.bestClass = c;
                }
                // Tested before the distances are decoded, which spares weak cells the four
                // softmax sums.
                if (d.score() < minScore)
                    continue;
                float side4[4];
                // Sides come as left, top, right, bottom with 11 bins each, so side k starts 11 ×
                // k planes in. The result is in input pixels.
                for (int k = 0; k < 4; ++k)
                    side4[k] = expectedDistance(distances + std::size_t(k * binCount) * plane + cell, plane) * float(stride);
                // Distances count from the cell's middle: column 10 at stride 8 has cx = 84, and a
                // left distance of 20 puts the edge at 64. The picture sits in the top-left
                // corner, so dividing by the scale is enough to map back.
                const float cx = (float(x) + 0.5f) * float(stride), cy = (float(y) + 0.5f) * float(stride);
                const float left = std::max(0.0f, (cx - side4[0]) / float(scale));
                const float top = std::max(0.0f, (cy - side4[1]) / float(scale));
                const float right = std::min(float(bgr.cols), (cx + side4[2]) / float(scale));
                const float bottom = std::min(float(bgr.rows), (cy + side4[3]) / float(scale));
                // Clipping to the picture can leave nothing, for instance for a box lying wholly
                // in the margin.
                if (right <= left || bottom <= top)
                    continue;
                d.box = cv::Rect2f(left, top, right - left, bottom - top);
                candidates.push_back(d);
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Detection& a, const Detection& b) { return a.score() > b.score(); });
    std::vector<Detection> kept;
    for (const Detection& d : candidates) {
        // Classes are not compared, so a dog box goes when a stronger cat box covers it; the kept
        // box still carries its own dog score.
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Detection& k) { return overlap(d.box, k.box) > overlapLimit; });
        if (!overlaps)
            kept.push_back(d);
    }
    return kept;
}

std::vector<NanoDet::Detection> NanoDet::detectBothWays(const cv::Mat& bgr, float minScore, float decisive) const
{
    std::vector<Detection> found = detect(bgr, minScore);
    // Sorted by score, so the first detection holds the picture's strongest score.
    if (!found.empty() && (found.front().bestClass == catClass || found.front().bestClass == dogClass) &&
        found.front().score() >= decisive)
        return found;
    cv::Mat mirror;
    cv::flip(bgr, mirror, 1);
    std::vector<Detection> mirrored = detect(mirror, minScore);
    // Flips the box back: in a picture 640 wide, x = 100 with width 50 becomes 640 - 100 - 50 =
    // 490.
    for (Detection& m : mirrored)
        m.box.x = float(bgr.cols) - m.box.x - m.box.width;
    for (Detection& d : found) {
        const Detection* match = nullptr;
        // Starting at the limit means a match must overlap by more than 0.5.
        float best = overlapLimit;
        for (const Detection& m : mirrored)
            if (const float o = overlap(d.box, m.box); o > best) {
                best = o;
                match = &m;
            }
        // A box seen in the first view alone keeps its scores, and mirrored boxes without a
        // partner are not added.
        if (!match)
            continue;
        for (std::size_t c = 0; c < d.scores.size(); ++c)
            d.scores[c] = (d.scores[c] + match->scores[c]) / 2;
        // Averaging can change the winner: cat 0.6 and dog 0.5 with mirrored cat 0.3 and dog 0.6
        // give 0.45 and 0.55, so the box becomes a dog.
        d.bestClass = int(std::max_element(d.scores.begin(), d.scores.end()) - d.scores.begin());
    }
    // The averages upset the earlier order. A score may now lie below `minScore`; such a box stays
    // in the list.
    std::stable_sort(found.begin(), found.end(), [](const Detection& a, const Detection& b) { return a.score() > b.score(); });
    return found;
}

std::optional<NanoDet::Detection> NanoDet::recheck(const cv::Mat& picture, const cv::Rect2f& box, double scale) const
{
    // `scale` leads from the copy to the full picture. A 100 × 80 box at (200, 100) with scale 2
    // gives a 300 × 240 region at (350, 160).
    const cv::Rect2f grown(float((box.x - box.width / 4) * scale), float((box.y - box.height / 4) * scale),
                           float(box.width * 1.5 * scale), float(box.height * 1.5 * scale));
    const cv::Rect crop = cv::Rect(grown) & cv::Rect(0, 0, picture.cols, picture.rows);
    // A crop of more than half the picture is no closer look than the picture itself.
    if (crop.width < 8 || crop.height < 8 || crop.area() * 2 > picture.cols * picture.rows)
        return std::nullopt;
    cv::Mat bgr;
    // The picture is RGB while detect() expects BGR.
    cv::cvtColor(picture(crop), bgr, cv::COLOR_RGB2BGR);
    // In the crop's pixels, where the box lies in its middle.
    const cv::Rect2f inCrop(float(box.x * scale - crop.x), float(box.y * scale - crop.y), float(box.width * scale), float(box.height * scale));
    std::optional<Detection> best;
    // The candidate is chosen by overlap, not by score, and must exceed 0.3. The low score limit
    // of 0.05 lets weak detections compete, so the caller has to judge the score itself.
    float bestOverlap = 0.3f;
    for (Detection& d : detect(bgr, 0.05f))
        if (const float o = overlap(d.box, inCrop); o > bestOverlap) {
            bestOverlap = o;
            best = d;
        }
    // Back to the copy's pixels: add the crop's origin first, then divide. With the crop at (350,
    // 160) and scale 2, a box at (40, 30) returns to (195, 95).
    if (best)
        best->box = cv::Rect2f(float((best->box.x + crop.x) / scale), float((best->box.y + crop.y) / scale),
                               float(best->box.width / scale), float(best->box.height / scale));
    return best;
}

float NanoDet::rivalScore(const Detection& d)
{
    float best = 0;
    for (const int c : {birdClass, horseClass, sheepClass, cowClass, bearClass, teddyBearClass})
        best = std::max(best, d.scores[std::size_t(c)]);
    return best;
}

float NanoDet::otherScore(const Detection& d)
{
    // Keeps the two best in one pass; a new best pushes the old one into second place. Scores 0.2,
    // 0.5, 0.3 end as 0.5 and 0.3, giving 0.8. The sum can exceed 1, so it is no probability.
    float first = 0, second = 0;
    for (int c = 0; c < classCount; ++c) {
        if (c == catClass || c == dogClass)
            continue;
        const float score = d.scores[std::size_t(c)];
        if (score > first) {
            second = first;
            first = score;
        } else if (score > second) {
            second = score;
        }
    }
    return first + second;
}

}   // namespace Platform
