/*
 * Finds hands in two stages: a palm network proposes turned boxes, and a landmark network reads
 * joints from a square upright crop around each. detect() takes palms(), reads each crop with
 * landmarks(), then has refined() crop again from those joints and read once more. track() leaves
 * out the palm stage and gives the previous frame's hands to refined(), going back to detect()
 * when one is lost. Both networks are shared state behind one mutex. The anchor list made at
 * construction must keep the order of the detector's rows, because palms() pairs them by index.
 */
#include "Platform/Vision/HandPose.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Platform {

namespace {

constexpr int palmValues = 19;   // score, box centre and size, seven palm key points
constexpr float palmCrop = 2.6F;   // the hand around a palm box: fingers reach about 1.5 boxes beyond it
constexpr float palmShift = 0.5F;   // the crop's centre moves half a box towards the fingers
constexpr float landmarkCrop = 2.0F;   // the hand's own extent, doubled, holds it in any pose
constexpr float landmarkShift = 0.1F;
constexpr float palmOverlap = 0.3F;   // palms overlapping more are one palm
constexpr float handOverlap = 0.5F;   // hands overlapping more are one hand
constexpr int wrist = 0, middleKnuckle = 9;   // landmark indices
constexpr int palmWrist = 0, palmMiddle = 2;  // palm key point indices

cv::dnn::Net load(const std::filesystem::path& file, const std::vector<std::string>& outputs,
                  std::vector<std::string>& layers)
{
    GraphModel model = GraphModel::read(file);
    model.splitFusedOps();
    model.ownWideDepthwise();
    layers.clear();
    // Layer names keep the order of the requested outputs, so a caller can find a result by the
    // position at which it asked for it.
    for (const std::string& output : outputs)
        layers.push_back(model.layerOf(output));
    return model.net(layers);
}

// The detector's anchor centres, normalised: per stride a grid of cells, each with its anchors.
std::vector<cv::Point2f> palmAnchors()
{
    std::vector<cv::Point2f> anchors;
    // With a 256-pixel side the grids are 32, 16 and 8 cells wide, giving 2048 + 512 + 384 = 2944
    // anchors. Anchors of one cell share its centre, and the nesting order (stride, row, column,
    // anchor) is the one palms() relies on.
    for (const auto& [stride, perCell] : {std::pair{8, 2}, std::pair{16, 2}, std::pair{32, 6}}) {
        const int cells = HandPose::palmSide / stride;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int a = 0; a < perCell; ++a)
                    anchors.emplace_back((float(x) + 0.5F) / float(cells), (float(y) + 0.5F) / float(cells));
    }
    return anchors;
}

float sigmoid(float x)
{
    return 1.0F / (1.0F + std::exp(-x));
}

float iou(const cv::Rect2f& a, const cv::Rect2f& b)
{
    const float common = (a & b).area();
    const float all = a.area() + b.area() - common;
    // Two boxes without area give 0 instead of a division by zero, so they do not count as
    // overlapping.
    return all > 0 ? common / all : 0;
}

cv::Rect2f extent(const HandPose::Hand& hand)
{
    float left = hand.joints[0].x, right = left, top = hand.joints[0].y, bottom = top;
    for (const cv::Point2f& p : hand.joints) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

// The turn that makes the direction from `from` to `to` point up (pixels, y downwards).
float uprightTurn(cv::Point2f from, cv::Point2f to)
{
    // The vertical difference is negated because y runs downwards. From (100, 200) to (100, 100)
    // the angle is 0; from (100, 200) to (200, 200), a hand pointing right, it is a quarter turn.
    return std::atan2(to.x - from.x, -(to.y - from.y));
}

// The crop's pixel (u, v) to the picture's pixel.
cv::Matx23d cropToPicture(cv::Point2f centre, float side, float rotation)
{
    const double k = double(side) / HandPose::landmarkSide;
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double half = double(side) / 2;
    // The translation puts the crop's middle on `centre`. For side 448 and no rotation k is 2 and
    // half is 224, so crop pixel (112, 112) lands on the centre and (0, 0) lies 224 pixels left of
    // it and above it.
    return {c * k, -s * k, centre.x - half * c + half * s,
            s * k, c * k, centre.y - half * s - half * c};
}

// A default Hand passes this test, since its joints are zeros; it is the presence threshold that
// turns it away.
bool finite(const HandPose::Hand& hand)
{
    return std::all_of(hand.joints.begin(), hand.joints.end(),
                       [](const cv::Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); })
        && std::isfinite(hand.presence) && std::isfinite(hand.rightness);
}

// Hands in order, each kept unless it covers the place of one kept before it.
std::vector<HandPose::Hand> distinct(const std::vector<HandPose::Hand>& hands, int maximumHands)
{
    std::vector<HandPose::Hand> kept;
    for (const auto& hand : hands) {
        // A limit of zero or less gives an empty list.
        if (int(kept.size()) >= maximumHands)
            break;
        // The earlier hand wins whatever the presence scores say, so the caller's order decides:
        // palm score order from detect(), the previous frame's order from track().
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const HandPose::Hand& other) {
            return iou(extent(hand), extent(other)) > handOverlap;
        });
        if (!repeated)
            kept.push_back(hand);
    }
    return kept;
}

}   // namespace

HandPose::HandPose(const std::filesystem::path& modelDirectory, Landmarks landmarks)
    : m_trackedPresence(landmarks == Landmarks::lite ? minLiteTrackedPresence : minPresence), m_anchors(palmAnchors())
{
    std::vector<std::string> layers;
    m_palmNet = load(modelDirectory / "handdetect.json", {"Identity"}, layers);
    m_palmOutput = layers.front();
    // landmarks() reads these three by position: joints, presence, rightness.
    m_landmarkNet = load(modelDirectory / (landmarks == Landmarks::lite ? "handlandmark-lite.json" : "handlandmark-full.json"), {"Identity", "Identity_1", "Identity_2"}, m_landmarkOutputs);
}

std::vector<HandPose::Palm> HandPose::palms(const cv::Mat& rgb) const
{
    if (rgb.empty())
        return {};
    // Letterboxed, centred, the margin black: the detector was trained on whole, unstretched frames.
    const float scale = float(palmSide) / float(std::max(rgb.cols, rgb.rows));
    // A 640 × 480 picture has scale 0.4 and becomes 256 × 192 with 32 black rows above and below.
    // The lower bound of 1 keeps a very thin picture from rounding to an empty size, which resize
    // rejects.
    const int width = std::clamp(int(std::lround(float(rgb.cols) * scale)), 1, palmSide);
    const int height = std::clamp(int(std::lround(float(rgb.rows) * scale)), 1, palmSide);
    const int left = (palmSide - width) / 2, top = (palmSide - height) / 2;
    cv::Mat square(palmSide, palmSide, CV_8UC3, cv::Scalar::all(0));
    cv::resize(rgb, square(cv::Rect(left, top, width, height)), cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::Mat input;
    // Bytes 0 to 255 become -1 to 1, so the black margin reaches the network as -1.
    square.convertTo(input, CV_32F, 1.0 / 127.5, -1.0);

    cv::Mat out;
    {
        const std::lock_guard lock(m_lock);
        m_palmNet.setInput(cv::dnn::blobFromImage(input));
        // Cloned while the lock is held, because the network reuses its buffers and another
        // thread's run could overwrite the values being decoded.
        out = m_palmNet.forward(m_palmOutput).clone();
    }
    // The decoding below indexes raw floats, so any size other than 2944 × 19 ends here with no
    // palms.
    if (out.total() != m_anchors.size() * palmValues)
        return {};
    const float* values = out.ptr<float>();
    // Undoes the letterbox, taking 0 to 1 coordinates of the square. In the 640 × 480 case (0.5,
    // 0.5) gives (128 - 0) / 0.4 = 320 and (128 - 32) / 0.4 = 240, the picture's middle.
    const auto toPicture = [&](float x, float y) {
        return cv::Point2f((x * palmSide - float(left)) / scale, (y * palmSide - float(top)) / scale);
    };

    struct Candidate {
        Palm palm;
        cv::Rect2f box;
    };
    std::vector<Candidate> found;
    for (std::size_t i = 0; i < m_anchors.size(); ++i) {
        const float* v = values + i * palmValues;
        const float score = sigmoid(v[0]);
        // Written as a negation so that a NaN score is dropped as well.
        if (!(score >= minPalmScore))
            continue;
        const cv::Point2f anchor = m_anchors[i];
        const cv::Point2f centre = toPicture(v[1] / palmSide + anchor.x, v[2] / palmSide + anchor.y);
        // Sizes need only the scale; the margin shifts positions, not lengths.
        const float w = v[3] / scale, h = v[4] / scale;
        // Key points are x, y pairs from value 5 on, offset from the anchor in input pixels: the
        // wrist is at 5 and 6, the middle finger's at 9 and 10.
        const cv::Point2f from = toPicture(v[5 + 2 * palmWrist] / palmSide + anchor.x, v[6 + 2 * palmWrist] / palmSide + anchor.y);
        const cv::Point2f to = toPicture(v[5 + 2 * palmMiddle] / palmSide + anchor.x, v[6 + 2 * palmMiddle] / palmSide + anchor.y);
        Palm palm{centre, std::max(w, h), uprightTurn(from, to), score};
        if (!(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(palm.rotation) && palm.side > 0))
            continue;
        found.push_back({palm, cv::Rect2f(centre.x - w / 2, centre.y - h / 2, w, h)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.palm.score > b.palm.score; });
    std::vector<Candidate> kept;
    // Strongest first, and only kept boxes suppress others. If A overlaps B and B overlaps C but A
    // does not reach C, then B goes and both A and C stay.
    for (const auto& candidate : found)
        if (std::none_of(kept.begin(), kept.end(), [&](const Candidate& k) { return iou(k.box, candidate.box) > palmOverlap; }))
            kept.push_back(candidate);
    std::vector<Palm> result;
    for (const auto& k : kept)
        result.push_back(k.palm);
    return result;
}

HandPose::Hand HandPose::landmarks(const cv::Mat& rgb, cv::Point2f centre, float side, float rotation) const
{
    const cv::Matx23d map = cropToPicture(centre, side, rotation);
    cv::Mat crop;
    // `map` already leads from crop to picture, hence WARP_INVERSE_MAP; without it warpAffine
    // would invert the matrix first. Parts of the crop outside the picture are black.
    cv::warpAffine(rgb, crop, map, cv::Size(landmarkSide, landmarkSide), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::Mat input;
    // This network takes 0 to 1, unlike the palm detector's -1 to 1.
    crop.convertTo(input, CV_32F, 1.0 / 255);
    std::vector<cv::Mat> out;
    {
        const std::lock_guard lock(m_lock);
        m_landmarkNet.setInput(cv::dnn::blobFromImage(input));
        m_landmarkNet.forward(out, m_landmarkOutputs);
    }
    Hand hand;
    // 63 is 21 joints of three values. On a short output the default hand goes back with presence
    // 0, below both thresholds.
    if (out.size() != 3 || out[0].total() < 63 || out[1].total() < 1 || out[2].total() < 1)
        return hand;
    const float* points = out[0].ptr<float>();
    for (std::size_t j = 0; j < hand.joints.size(); ++j) {
        // The third value of each joint is passed over; u and v are crop pixels and go back to the
        // picture through the same matrix that cut the crop.
        const double u = points[3 * j], v = points[3 * j + 1];
        hand.joints[j] = cv::Point2f(float(map(0, 0) * u + map(0, 1) * v + map(0, 2)),
                                     float(map(1, 0) * u + map(1, 1) * v + map(1, 2)));
    }
    hand.presence = out[1].ptr<float>()[0];
    hand.rightness = out[2].ptr<float>()[0];
    return hand;
}

HandPose::Hand HandPose::refined(const cv::Mat& rgb, const Hand& hand) const
{
    const float rotation = uprightTurn(hand.joints[wrist], hand.joints[middleKnuckle]);
    // The hand's extent in its own upright frame.
    const float c = std::cos(rotation), s = std::sin(rotation);
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const cv::Point2f& p : hand.joints) {
        // Turns each joint by the opposite angle, so the fingers point up. For a hand pointing
        // right (c = 0, s = 1) the point (200, 50) becomes (50, -200): further right is now
        // higher.
        const float x = c * p.x + s * p.y, y = -s * p.x + c * p.y;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const float height = bottom - top;
    // The shift towards the fingers is made in the upright frame, where up is simply smaller y;
    // the next step turns the middle back into the picture. An extent of 100 × 150 moves up 15 and
    // gets a crop of side 300.
    const cv::Point2f middle((left + right) / 2, (top + bottom) / 2 - landmarkShift * height);
    const cv::Point2f centre(c * middle.x - s * middle.y, s * middle.x + c * middle.y);
    const float side = landmarkCrop * std::max(right - left, height);
    // Collapsed joints, such as those of a default hand, have no extent to crop. track() passes
    // its caller's hands here without checking them first.
    if (!(side > 1) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return {};
    return landmarks(rgb, centre, side, rotation);
}

std::vector<HandPose::Hand> HandPose::detect(const cv::Mat& rgb, int maximumHands) const
{
    std::vector<Hand> hands;
    for (const Palm& palm : palms(rgb)) {
        // The palm's finger direction as a unit vector: rotation 0 gives (0, -1), up in the
        // picture. A palm of side 100 moves its crop 50 pixels that way and makes it 260 wide.
        const cv::Point2f up(std::sin(palm.rotation), -std::cos(palm.rotation));
        const Hand first = landmarks(rgb, palm.centre + up * (palmShift * palm.side), palmCrop * palm.side, palm.rotation);
        // The first reading only has to be finite, as it merely places the second crop; the
        // presence threshold applies to the second.
        if (!finite(first))
            continue;
        const Hand hand = refined(rgb, first);
        if (finite(hand) && hand.presence >= minPresence)
            hands.push_back(hand);
    }
    // The limit comes last, so every palm is read even when fewer hands are wanted.
    return distinct(hands, maximumHands);
}

std::vector<HandPose::Hand> HandPose::track(const cv::Mat& rgb, const std::vector<Hand>& previous, int maximumHands) const
{
    if (previous.empty())
        return detect(rgb, maximumHands);
    std::vector<Hand> hands;
    for (const Hand& before : previous) {
        const Hand hand = refined(rgb, before);
        // One lost hand discards the whole tracked set and detects afresh. While all of them hold,
        // the palm detector does not run, so this call looks for no further hands. The negated
        // comparison also counts a NaN presence as lost.
        if (!finite(hand) || !(hand.presence >= m_trackedPresence))
            return detect(rgb, maximumHands);
        hands.push_back(hand);
    }
    // Two tracked crops can drift onto the same hand; the later one is then dropped.
    return distinct(hands, maximumHands);
}

}   // namespace Platform
