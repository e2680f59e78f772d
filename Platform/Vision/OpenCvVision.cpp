#include "Platform/Vision/OpenCvVision.h"

#include "Platform/Vision/HandPose.h"
#include "Platform/Vision/NanoDet.h"

#include <QDir>
#include <QFileInfo>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace Platform {

namespace {

constexpr float animalScore = 0.3f;      // on real photos cats and dogs score 0.42 and up
// A box whose two best other classes together score this share of its pet's score is another
// animal: chosen on one half of a photo set of pets and of the animals a small detector mistakes
// for them, and checked on the other, it drops pigs, monkeys, marmots and goats and few pets.
constexpr float otherShare = 0.9f;
constexpr float candidateScore = 0.1f;   // boxes kept from each view before their scores are averaged
// A pet this plain on the photo is not looked at mirrored: on the photo set (bench/Kit/Pet) the
// mirror changed no verdict and no cut-out for a first look at 0.6 or more, and about one picture
// in six is that plain.
constexpr float decisivePetScore = 0.6f;
constexpr double minBoxShare = 0.01;   // smaller boxes are specks, never the pet of a photo
// GrabCut's cost grows with the pixel count; ears, paws and tails stay a few pixels wide here, and
// the edges come from the refinement.
constexpr int workingSide = 256;
// Edges are refined and regions labelled at most at this side, then scaled to the picture with the
// nearest label: finer than any pet picture is shown, at a quarter of the cost of a 2048-pixel photo.
constexpr int guideSide = 1024;
constexpr int grabCutIterations = 4;
constexpr std::uint64_t grabCutSeed = 0x7e551f;   // GrabCut's colour models start from random samples
// Hands are found on a copy no larger than this: the crops are 224 pixels, and warping them from a
// much larger picture would alias.
constexpr int handSide = 1024;
// A joint outside the picture is a guess of the model: below the guidance's usable confidence.
constexpr float outsideConfidence = 0.25F;
// Faces are searched on a grey copy of at most this side, no smaller than a tenth of the
// picture's shorter side: on a 16:9 frame the smallest face is 29 pixels, above the cascade's
// 24-pixel window, and the search costs about a fifth less than at 640.
constexpr int faceSide = 512;
constexpr double minFaceShare = 0.1;
// Each size searched is a fifth larger than the one before: about 40 % less time than steps of a
// tenth, which a live read cannot spare. A coarser search finds fewer neighbours for each face, so
// one fewer is asked for. What is lost is mostly a face near the smallest size, someone far from
// the camera rather than the person holding a hand up to it.
constexpr double faceScaleStep = 1.2;
constexpr int faceNeighbours = 3;

// A view of a picture's bits, valid while `image` lives; the requests only read it.
cv::Mat matOf(const QImage& image, int type)
{
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   static_cast<std::size_t>(image.bytesPerLine()));
}

// A copy scaled by `factor`, each side at least one pixel.
cv::Mat rescaled(const cv::Mat& image, double factor)
{
    cv::Mat out;
    cv::resize(image, out,
               cv::Size(std::max(1, int(std::lround(image.cols * factor))), std::max(1, int(std::lround(image.rows * factor)))),
               0, 0, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// Shrunk to fit `side`, or the image itself when it fits already.
cv::Mat resizedToFit(const cv::Mat& image, int side)
{
    const int longest = std::max(image.cols, image.rows);
    return longest > side ? rescaled(image, double(side) / longest) : image;
}

// A normalised lower-left box from pixel bounds of an image of the given size (top-left origin).
QRectF normalisedBox(double left, double top, double right, double bottom, cv::Size size)
{
    left = std::clamp(left / size.width, 0.0, 1.0);
    right = std::clamp(right / size.width, 0.0, 1.0);
    top = std::clamp(top / size.height, 0.0, 1.0);
    bottom = std::clamp(bottom / size.height, 0.0, 1.0);
    return QRectF(left, 1 - bottom, right - left, bottom - top);
}

bool isPet(int detectorClass)
{
    return detectorClass == NanoDet::catClass || detectorClass == NanoDet::dogClass;
}

bool finite(const QRectF& box)
{
    return std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) && std::isfinite(box.height());
}

// GrabCut's initial labels. From a detector's box: background outside it (but for a thin margin,
// probably background); inside, a band along
// each edge probably background (the box is loose around ears and tails, and holds floor there),
// except along an edge that meets the picture's, where the animal runs out of the frame; the
// rest probably foreground, with the centre certainly foreground. Without a box, the middle of the
// picture is probably foreground and its rim certainly background.
cv::Mat seedMask(const std::optional<QRectF>& around, cv::Size size)
{
    if (!around || !finite(*around) || around->width() <= 0 || around->height() <= 0) {
        cv::Mat mask(size, CV_8U, cv::Scalar(cv::GC_PR_BGD));
        const cv::Rect middle(size.width / 10, size.height / 10, size.width - size.width / 5, size.height - size.height / 5);
        mask(middle).setTo(cv::GC_PR_FGD);
        const int frame = std::max(1, int(std::min(size.width, size.height) * 0.015));
        mask.rowRange(0, frame).setTo(cv::GC_BGD);
        mask.rowRange(size.height - frame, size.height).setTo(cv::GC_BGD);
        mask.colRange(0, frame).setTo(cv::GC_BGD);
        mask.colRange(size.width - frame, size.width).setTo(cv::GC_BGD);
        return mask;
    }
    int x0 = std::clamp(int(std::floor(around->x() * size.width)), 0, size.width - 1);
    int x1 = std::clamp(int(std::ceil((around->x() + around->width()) * size.width)), x0 + 1, size.width);
    int y0 = std::clamp(int(std::floor((1 - around->y() - around->height()) * size.height)), 0, size.height - 1);
    int y1 = std::clamp(int(std::ceil((1 - around->y()) * size.height)), y0 + 1, size.height);
    // A box that stops just short of the picture's edge holds an animal cut by the frame: the thin
    // strip beyond it is more of the animal, never background to learn from.
    const int edge = std::max(2, int(std::min(size.width, size.height) * 0.03));
    const bool left = x0 < edge, right = x1 > size.width - edge, top = y0 < edge, bottom = y1 > size.height - edge;
    x0 = left ? 0 : x0;
    x1 = right ? size.width : x1;
    y0 = top ? 0 : y0;
    y1 = bottom ? size.height : y1;
    const cv::Rect box(x0, y0, x1 - x0, y1 - y0);

    cv::Mat mask(size, CV_8U, cv::Scalar(cv::GC_BGD));
    // A detector's box can clip a tail tip or an ear: a thin margin around it may still join.
    const int marginX = box.width / 16, marginY = box.height / 16;
    mask(cv::Rect(x0 - marginX, y0 - marginY, box.width + 2 * marginX, box.height + 2 * marginY) & cv::Rect(cv::Point(0, 0), size))
        .setTo(cv::GC_PR_BGD);
    const int bandX = std::max(1, box.width / 16), bandY = std::max(1, box.height / 16);
    const int ix0 = left ? x0 : x0 + bandX, ix1 = right ? x1 : x1 - bandX;
    const int iy0 = top ? y0 : y0 + bandY, iy1 = bottom ? y1 : y1 - bandY;
    if (ix1 > ix0 && iy1 > iy0)
        mask(cv::Rect(ix0, iy0, ix1 - ix0, iy1 - iy0)).setTo(cv::GC_PR_FGD);
    const cv::Point centre(x0 + box.width / 2, y0 + box.height / 2);
    cv::ellipse(mask, centre, cv::Size(std::max(1, box.width / 6), std::max(1, box.height / 6)), 0, 0, 360, cv::Scalar(cv::GC_FGD), cv::FILLED);
    if (cv::countNonZero(mask == cv::GC_BGD) + cv::countNonZero(mask == cv::GC_PR_BGD) == 0)
        mask.row(0).setTo(cv::GC_PR_BGD);
    return mask;
}

// 255 where GrabCut settled on foreground, with specks opened away and small holes filled.
cv::Mat grabForeground(const cv::Mat& rgb, cv::Mat mask, int iterations)
{
    cv::Mat backgroundModel, foregroundModel;
    // The colour models start from k-means on random samples; a fixed seed (on this thread's
    // generator) gives one photo one mask.
    cv::RNG& generator = cv::theRNG();
    const std::uint64_t saved = generator.state;
    generator.state = grabCutSeed;
    cv::grabCut(rgb, mask, cv::Rect(), backgroundModel, foregroundModel, iterations, cv::GC_INIT_WITH_MASK);
    generator.state = saved;
    cv::Mat binary = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    cv::morphologyEx(binary, binary, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));

    // Patches of fur that match the floor leave holes; a pet has none worth keeping.
    const cv::Mat background = ~binary;
    cv::Mat holes, stats, centroids;
    const int count = cv::connectedComponentsWithStats(background, holes, stats, centroids, 4, CV_32S);
    const double foregroundArea = cv::countNonZero(binary);
    std::vector<uchar> fill(std::size_t(count), 0);
    for (int i = 1; i < count; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const bool touchesEdge = x == 0 || y == 0 || x + w == rgb.cols || y + h == rgb.rows;
        fill[std::size_t(i)] = !touchesEdge && stats.at<int>(i, cv::CC_STAT_AREA) < 0.1 * foregroundArea;
    }
    for (int y = 0; y < binary.rows; ++y) {
        uchar* row = binary.ptr<uchar>(y);
        const int* hole = holes.ptr<int>(y);
        for (int x = 0; x < binary.cols; ++x)
            if (fill[std::size_t(hole[x])])
                row[x] = 255;
    }
    return binary;
}

// Scales a working-size mask up to the picture's size, snapping its edge to the picture's own edges
// with a guided filter (grey levels as the guide), then cuts it at one half. The filter's linear
// coefficients are found at the working size and applied to the full-size guide, which keeps the
// edge sharp at full resolution for the price of two resizes.
cv::Mat refinedUpscale(const cv::Mat& binary, const cv::Mat& work, const cv::Mat& rgb)
{
    if (work.size() == rgb.size())
        return binary;
    cv::Mat p, guide, grey;
    binary.convertTo(p, CV_32F, 1.0 / 255);
    cv::cvtColor(work, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(guide, CV_32F, 1.0 / 255);

    const cv::Size window(5, 5);
    constexpr double eps = 1e-3;
    cv::Mat meanI, meanP, corrIP, corrII;
    cv::boxFilter(guide, meanI, CV_32F, window);
    cv::boxFilter(p, meanP, CV_32F, window);
    cv::boxFilter(guide.mul(p), corrIP, CV_32F, window);
    cv::boxFilter(guide.mul(guide), corrII, CV_32F, window);
    const cv::Mat a = (corrIP - meanI.mul(meanP)) / (corrII - meanI.mul(meanI) + eps);
    const cv::Mat b = meanP - a.mul(meanI);
    cv::Mat meanA, meanB;
    cv::boxFilter(a, meanA, CV_32F, window);
    cv::boxFilter(b, meanB, CV_32F, window);

    cv::Mat fullA, fullB, fullGuide;
    cv::resize(meanA, fullA, rgb.size(), 0, 0, cv::INTER_LINEAR);
    cv::resize(meanB, fullB, rgb.size(), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(fullGuide, CV_32F, 1.0 / 255);
    const cv::Mat q = fullA.mul(fullGuide) + fullB;
    return q > 0.5;
}

// Connected regions as instance labels, largest first; regions under 1 % of the largest are specks.
std::pair<cv::Mat, std::set<int>> labelInstances(const cv::Mat& binary)
{
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    std::vector<int> order;
    for (int i = 1; i < count; ++i)
        order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        return stats.at<int>(l, cv::CC_STAT_AREA) > stats.at<int>(r, cv::CC_STAT_AREA);
    });
    std::vector<uchar> relabel(std::size_t(count), 0);
    std::set<int> instances;
    for (std::size_t rank = 0; rank < order.size() && rank < 255; ++rank) {
        if (stats.at<int>(order[rank], cv::CC_STAT_AREA) * 100 < stats.at<int>(order.front(), cv::CC_STAT_AREA))
            break;
        relabel[std::size_t(order[rank])] = uchar(rank + 1);
        instances.insert(int(rank + 1));
    }
    cv::Mat out(binary.size(), CV_8U);
    for (int y = 0; y < binary.rows; ++y) {
        const int* in = labels.ptr<int>(y);
        uchar* to = out.ptr<uchar>(y);
        for (int x = 0; x < binary.cols; ++x)
            to[x] = relabel[std::size_t(in[x])];
    }
    return {out, instances};
}

// A normalised lower-left box of a detection in a picture of the given size.
QRectF normalisedBox(const cv::Rect2f& box, cv::Size size)
{
    return normalisedBox(box.x, box.y, box.x + box.width, box.y + box.height, size);
}

// The hands of a picture of the given pixel size as observations.
std::vector<Vision::HandObservation> observations(const std::vector<HandPose::Hand>& hands, cv::Size size)
{
    std::vector<Vision::HandObservation> result;
    for (const HandPose::Hand& hand : hands) {
        Vision::HandObservation seen;
        for (std::size_t j = 0; j < hand.joints.size(); ++j) {
            const cv::Point2f p = hand.joints[j];
            const bool inside = p.x >= 0 && p.x < float(size.width) && p.y >= 0 && p.y < float(size.height);
            const float confidence = std::clamp(hand.presence, 0.0F, 1.0F) * (inside ? 1.0F : outsideConfidence);
            seen.points[j] = Vision::HandObservation::Point{
                QPointF(double(p.x) / size.width, 1 - double(p.y) / size.height), confidence};
        }
        seen.chirality = hand.rightness > 0.5F   ? Vision::HandObservation::Chirality::right
                         : hand.rightness < 0.5F ? Vision::HandObservation::Chirality::left
                                                 : Vision::HandObservation::Chirality::unknown;
        result.push_back(seen);
    }
    return result;
}

// The picture as 8-bit RGB, no larger than `side`; empty when it cannot be converted.
cv::Mat rgbCopy(const QImage& picture, int side)
{
    const QImage rgbImage = picture.convertToFormat(QImage::Format_RGB888);   // alpha dropped
    if (rgbImage.isNull())
        return {};
    return resizedToFit(matOf(rgbImage, CV_8UC3), side).clone();
}

}   // namespace

struct OpenCvVision::Faces {
    std::mutex lock;   // a classifier keeps its buffers between runs
    cv::CascadeClassifier classifier;
};

OpenCvVision::OpenCvVision(const QString& modelDirectory, const QString& cascadeDirectory, HandPose::Landmarks handLandmarks)
    : m_models(modelDirectory.toStdString()), m_handLandmarks(handLandmarks), m_cascadeDirectory(cascadeDirectory)
{
    // A request whose model could not be read stays unavailable, which it reports.
    try {
        m_detector = std::make_unique<NanoDet>(m_models);
    } catch (const std::exception&) {
    }
}

const HandPose* OpenCvVision::hands() const
{
    std::call_once(m_handsRead, [this] {
        try {
            m_hands = std::make_unique<HandPose>(m_models, m_handLandmarks);
        } catch (const std::exception&) {
        }
    });
    return m_hands.get();
}

OpenCvVision::Faces* OpenCvVision::faces() const
{
    std::call_once(m_facesRead, [this] {
        auto faces = std::make_unique<Faces>();
        try {
            if (faces->classifier.load((m_cascadeDirectory + QStringLiteral("/lbpcascade_frontalface.xml")).toStdString()))
                m_faces = std::move(faces);
        } catch (const std::exception&) {
        }
    });
    return m_faces.get();
}

std::optional<std::vector<Vision::HandObservation>> OpenCvVision::detectHands(const QImage& picture, int maximumHands) const
{
    if (picture.isNull() || maximumHands < 1)
        return std::nullopt;
    const HandPose* pose = hands();
    if (!pose)
        return std::nullopt;
    try {
        const cv::Mat rgb = rgbCopy(picture, handSide);
        if (rgb.empty())
            return std::nullopt;
        return observations(pose->detect(rgb, maximumHands), rgb.size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<QRectF>> OpenCvVision::detectFaces(const QImage& picture) const
{
    if (picture.isNull())
        return std::nullopt;
    Faces* cascade = faces();
    if (!cascade)
        return std::nullopt;
    try {
        const QImage rgbImage = picture.convertToFormat(QImage::Format_RGB888);   // alpha dropped
        if (rgbImage.isNull())
            return std::nullopt;
        // Grey before shrinking: a third of the pixels to average.
        cv::Mat fullGrey;
        cv::cvtColor(matOf(rgbImage, CV_8UC3), fullGrey, cv::COLOR_RGB2GRAY);
        cv::Mat grey = resizedToFit(fullGrey, faceSide);   // our own copy either way
        cv::equalizeHist(grey, grey);
        const int smallest = std::max(1, int(std::min(grey.cols, grey.rows) * minFaceShare));
        std::vector<cv::Rect> found;
        {
            const std::lock_guard lock(cascade->lock);
            cascade->classifier.detectMultiScale(grey, found, faceScaleStep, faceNeighbours, 0, cv::Size(smallest, smallest));
        }
        std::vector<QRectF> boxes;
        for (const cv::Rect& r : found)
            boxes.push_back(normalisedBox(cv::Rect2f(r), grey.size()));
        return boxes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

OpenCvVision::HandTracker::HandTracker(const OpenCvVision& vision, int maximumHands)
    : m_pose(vision.hands()), m_maximumHands(maximumHands)
{
}

OpenCvVision::HandTracker::~HandTracker() = default;

std::optional<std::vector<Vision::HandObservation>> OpenCvVision::HandTracker::next(const QImage& frame)
{
    if (frame.isNull() || !m_pose || m_maximumHands < 1)
        return std::nullopt;
    try {
        const cv::Mat rgb = rgbCopy(frame, handSide);
        if (rgb.empty())
            return std::nullopt;
        if (rgb.size() != m_size)
            m_previous.clear();   // another camera mode: the old crops mean nothing here
        m_size = rgb.size();
        m_previous = m_pose->track(rgb, m_previous, m_maximumHands);
        return observations(m_previous, rgb.size());
    } catch (const std::exception&) {
        m_previous.clear();
        return std::nullopt;
    }
}

OpenCvVision::~OpenCvVision() = default;

QString OpenCvVision::defaultModelDirectory()
{
    // The program's own folder, also before (or without) an application object.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const char* relative : {TESSIV_BIN_TO_MODELS, TESSIV_HELPER_TO_MODELS}) {
        const QString installed = QDir::cleanPath(program + QLatin1Char('/') + QLatin1String(relative));
        if (QFileInfo(installed + QStringLiteral("/nanodet.json")).isFile())
            return installed;
    }
    return QStringLiteral(TESSIV_MODELS_BUILD_DIR);
}

std::optional<std::vector<Vision::RecognizedObject>> OpenCvVision::recognizeAnimals(const QImage& picture) const
{
    if (picture.isNull() || !m_detector)
        return std::nullopt;
    try {
        const QImage rgbImage = picture.convertToFormat(QImage::Format_RGB888);   // alpha dropped
        if (rgbImage.isNull())
            return std::nullopt;
        const cv::Mat rgb = matOf(rgbImage, CV_8UC3);
        // The detector sees the photo at its input size anyway; both views come from this copy.
        cv::Mat bgr;
        cv::cvtColor(resizedToFit(rgb, NanoDet::inputSide), bgr, cv::COLOR_RGB2BGR);
        const double pictureArea = double(bgr.cols) * bgr.rows;
        std::vector<RecognizedObject> found;
        for (NanoDet::Detection d : m_detector->detectBothWays(bgr, candidateScore, decisivePetScore)) {
            if (!isPet(d.bestClass) || d.score() < animalScore || d.box.area() < minBoxShare * pictureArea)
                continue;
            // A second look from closer: a far herd of horses that passes for a dog at the photo's
            // scale rarely does in its own crop. A crop that sees another animal there drops the
            // box, and so does one whose other classes score close to its pet (a bear, a plush
            // bear); otherwise the two looks are averaged.
            if (const std::optional<NanoDet::Detection> closer = m_detector->recheck(rgb, d.box, double(rgb.cols) / bgr.cols)) {
                if (!isPet(closer->bestClass) && NanoDet::rivalScore(*closer) >= closer->score())
                    continue;
                const float closerPet = std::max(closer->scores[NanoDet::catClass], closer->scores[NanoDet::dogClass]);
                if (NanoDet::otherScore(*closer) >= otherShare * closerPet)
                    continue;
                for (std::size_t c = 0; c < d.scores.size(); ++c)
                    d.scores[c] = (d.scores[c] + closer->scores[c]) / 2;
                d.bestClass = int(std::max_element(d.scores.begin(), d.scores.end()) - d.scores.begin());
                if (!isPet(d.bestClass) || d.score() < animalScore)
                    continue;
            }
            if (NanoDet::otherScore(d) >= otherShare * d.score())
                continue;
            std::vector<Label> labels{{QString(catIdentifier), d.scores[NanoDet::catClass]},
                                      {QString(dogIdentifier), d.scores[NanoDet::dogClass]}};
            std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
            found.push_back({normalisedBox(d.box, bgr.size()), std::move(labels)});
        }
        return found;
    } catch (const std::exception&) {   // OpenCV's own errors and failed allocations
        return std::nullopt;
    }
}

std::optional<std::vector<Vision::InstanceObservation>>
OpenCvVision::foregroundInstances(const QImage& picture, const std::optional<QRectF>& around) const
{
    if (picture.isNull())
        return std::nullopt;
    try {
        const QImage rgbImage = picture.convertToFormat(QImage::Format_RGB888);   // alpha dropped
        const cv::Mat rgb = matOf(rgbImage, CV_8UC3);
        const cv::Mat guide = resizedToFit(rgb, guideSide);
        const cv::Mat work = resizedToFit(guide, workingSide);
        // The seed needs a frame of background around it; a thinner copy (a long strip) has no room.
        if (work.cols < 8 || work.rows < 8)
            return std::nullopt;
        const cv::Mat binary = refinedUpscale(grabForeground(work, seedMask(around, work.size()), grabCutIterations), work, guide);
        const auto [guideLabels, instances] = labelInstances(binary);
        QImage mask(rgb.cols, rgb.rows, QImage::Format_Grayscale8);
        if (mask.isNull())
            return std::nullopt;
        // Scaled straight into the mask's own pixels: no second picture-sized copy.
        cv::Mat labels(mask.height(), mask.width(), CV_8U, mask.bits(), static_cast<std::size_t>(mask.bytesPerLine()));
        if (guideLabels.size() == labels.size())
            guideLabels.copyTo(labels);
        else
            cv::resize(guideLabels, labels, labels.size(), 0, 0, cv::INTER_NEAREST);
        return std::vector<InstanceObservation>{{picture, mask, instances}};
    } catch (const std::exception&) {   // OpenCV's own errors and failed allocations
        return std::nullopt;
    }
}

}   // namespace Platform
