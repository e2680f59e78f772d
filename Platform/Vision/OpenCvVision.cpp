#include "Platform/Vision/OpenCvVision.h"

#include <QFileInfo>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace Platform {

struct OpenCvVision::Cascades {
    std::mutex lock;   // a classifier keeps scratch state while it runs
    std::vector<cv::CascadeClassifier> catFaces;
};

namespace {

constexpr int detectionSide = 720;   // cat faces are looked for on a copy of this longest side
constexpr int workingSide = 192;     // GrabCut's cost grows with the pixel count; edges come from the refinement
// Edges are refined and regions labelled at most at this side, then scaled to the picture with the
// nearest label: finer than any pet picture is shown, at a quarter of the cost of a 2048-pixel photo.
constexpr int guideSide = 1024;
constexpr int subjectSide = 200;     // the main-subject test only needs a rough mask
constexpr int grabCutIterations = 2;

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

// GrabCut needs some background outside its rectangle, so the seed never reaches the edges.
cv::Rect seedRect(const std::optional<QRectF>& around, cv::Size size)
{
    const int border = std::max(2, int(std::min(size.width, size.height) * 0.02));
    double left = 0.1, top = 0.1, right = 0.9, bottom = 0.9;
    if (around && around->isValid() && std::isfinite(around->x()) && std::isfinite(around->y())
        && std::isfinite(around->width()) && std::isfinite(around->height())) {
        const double marginX = around->width() * 0.08;
        const double marginY = around->height() * 0.08;
        left = around->x() - marginX;
        right = around->x() + around->width() + marginX;
        top = 1 - (around->y() + around->height()) - marginY;
        bottom = 1 - around->y() + marginY;
    }
    const int x0 = std::clamp(int(left * size.width), border, size.width - border - 1);
    const int x1 = std::clamp(int(std::ceil(right * size.width)), x0 + 1, size.width - border);
    const int y0 = std::clamp(int(top * size.height), border, size.height - border - 1);
    const int y1 = std::clamp(int(std::ceil(bottom * size.height)), y0 + 1, size.height - border);
    return {x0, y0, x1 - x0, y1 - y0};
}

// GrabCut's initial labels: a rectangle of probable foreground in probable background, inside a
// thin frame of certain background. The subject may grow past the rectangle where its colours do.
cv::Mat seedMask(const cv::Rect& rect, cv::Size size)
{
    cv::Mat mask(size, CV_8U, cv::Scalar(cv::GC_PR_BGD));
    mask(rect).setTo(cv::GC_PR_FGD);
    const int frame = std::max(1, int(std::min(size.width, size.height) * 0.015));
    mask.rowRange(0, frame).setTo(cv::GC_BGD);
    mask.rowRange(size.height - frame, size.height).setTo(cv::GC_BGD);
    mask.colRange(0, frame).setTo(cv::GC_BGD);
    mask.colRange(size.width - frame, size.width).setTo(cv::GC_BGD);
    return mask;
}

// 255 where GrabCut settled on foreground, with specks opened away and small holes filled. With
// `grow` off, nothing outside the rectangle can become foreground.
cv::Mat grabForeground(const cv::Mat& rgb, const cv::Rect& rect, int iterations, bool grow)
{
    cv::Mat mask = grow ? seedMask(rect, rgb.size()) : cv::Mat();
    cv::Mat backgroundModel, foregroundModel;
    cv::grabCut(rgb, mask, rect, backgroundModel, foregroundModel, iterations, grow ? cv::GC_INIT_WITH_MASK : cv::GC_INIT_WITH_RECT);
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

struct Face {
    cv::Rect box;
    int votes = 0;
};

// Widens a face to the animal around it. The cascades box the eyes and nose; a sitting cat is about
// four of those wide and, ears included, four and a half tall.
QRectF bodyFromFace(const cv::Rect& face, cv::Size size)
{
    return normalisedBox(face.x - 1.5 * face.width, face.y - 0.6 * face.height, face.x + 2.5 * face.width,
                         face.y + 4 * face.height, size);
}

// The main subject when it stands clearly apart: a compact region of a sensible size whose colours
// the background barely shares. Its score is the colour distance between the two (0 to 1).
std::optional<Vision::RecognizedObject> mainSubject(const cv::Mat& rgb)
{
    const cv::Mat small = resizedToFit(rgb, subjectSide);
    if (small.cols < 16 || small.rows < 16)
        return std::nullopt;
    const cv::Rect rect = seedRect(std::nullopt, small.size());
    const cv::Mat binary = grabForeground(small, rect, 3, false);

    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    if (count < 2)
        return std::nullopt;
    int largest = 1;
    for (int i = 2; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    const double area = stats.at<int>(largest, cv::CC_STAT_AREA);
    const double coverage = area / rect.area();
    if (coverage < 0.05 || coverage > 0.75 || area < 0.8 * cv::countNonZero(binary))
        return std::nullopt;

    const cv::Mat subject = labels == largest;
    cv::Mat ring;   // the background a little away from the subject, where the mask edge cannot blur it
    cv::dilate(subject, ring, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    ring = ~ring;
    cv::Mat lab;
    cv::cvtColor(small, lab, cv::COLOR_RGB2Lab);
    const int channels[] = {0, 1, 2};
    const int bins[] = {8, 8, 8};
    const float range[] = {0, 256};
    const float* ranges[] = {range, range, range};
    cv::Mat inside, outside;
    cv::calcHist(&lab, 1, channels, subject, inside, 3, bins, ranges);
    cv::calcHist(&lab, 1, channels, ring, outside, 3, bins, ranges);
    if (cv::sum(outside)[0] <= 0)
        return std::nullopt;
    const double distance = cv::compareHist(inside, outside, cv::HISTCMP_BHATTACHARYYA);
    if (distance < 0.6)
        return std::nullopt;

    const int x = stats.at<int>(largest, cv::CC_STAT_LEFT), y = stats.at<int>(largest, cv::CC_STAT_TOP);
    const int w = stats.at<int>(largest, cv::CC_STAT_WIDTH), h = stats.at<int>(largest, cv::CC_STAT_HEIGHT);
    return Vision::RecognizedObject{normalisedBox(x, y, x + w, y + h, small.size()),
                                    {{QString(Vision::animalIdentifier), std::min(1.0, distance)}}};
}

}   // namespace

OpenCvVision::OpenCvVision(const QString& cascadeDirectory)
    : m_cascades(std::make_unique<Cascades>())
{
    for (const char* name : {"haarcascade_frontalcatface_extended.xml", "haarcascade_frontalcatface.xml"}) {
        const QString path = cascadeDirectory + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo(path).isFile())
            continue;
        cv::CascadeClassifier cascade;
        try {
            if (cascade.load(path.toStdString()))
                m_cascades->catFaces.push_back(std::move(cascade));
        } catch (const cv::Exception&) {
            // An unreadable cascade leaves recognition unavailable, which the requests report.
        }
    }
}

OpenCvVision::~OpenCvVision() = default;

std::optional<std::vector<Vision::RecognizedObject>> OpenCvVision::recognizeAnimals(const QImage& picture) const
{
    if (picture.isNull() || m_cascades->catFaces.size() != 2)
        return std::nullopt;
    try {
        // Qt's own grey conversion goes through colour management and costs several times this.
        const QImage rgbImage = picture.convertToFormat(QImage::Format_RGB888);   // alpha dropped
        if (rgbImage.isNull())
            return std::nullopt;
        const cv::Mat rgb = matOf(rgbImage, CV_8UC3);
        // Faces are looked for at one size, small photos enlarged: the cascades find more of the
        // same face there, and the thresholds below hold for every photo alike.
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        grey = rescaled(grey, double(detectionSide) / std::max(rgb.cols, rgb.rows));
        // A cat's eyes and nose, which the cascades box, span at least a tenth of a photo taken of it;
        // smaller finds are mostly fur-like clutter (brickwork, crowds), and skipping them halves the work.
        const int shortSide = std::min(grey.cols, grey.rows);
        const cv::Size minFace(std::max(24, shortSide / 10), std::max(24, shortSide / 10));
        const cv::Size maxFace(std::max(minFace.width, shortSide / 2), std::max(minFace.height, shortSide / 2));

        // The cascades in turn, the more tolerant first, until one finds a face.
        std::vector<Face> faces;
        {
            const std::lock_guard guard(m_cascades->lock);
            for (cv::CascadeClassifier& cascade : m_cascades->catFaces) {
                std::vector<cv::Rect> boxes;
                std::vector<int> votes;
                cascade.detectMultiScale(grey, boxes, votes, 1.1, 2, 0, minFace, maxFace);
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    faces.push_back({boxes[i], votes[i]});
                if (!faces.empty())
                    break;
            }
        }
        std::stable_sort(faces.begin(), faces.end(), [](const Face& l, const Face& r) { return l.votes > r.votes; });

        std::vector<RecognizedObject> found;
        for (const Face& face : faces)
            found.push_back({bodyFromFace(face.box, grey.size()), {{QString(catIdentifier), face.votes / (face.votes + 3.0)}}});
        if (found.empty())
            if (auto subject = mainSubject(rgb))
                found.push_back(*std::move(subject));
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
        const cv::Mat binary = refinedUpscale(grabForeground(work, seedRect(around, work.size()), grabCutIterations, true), work, guide);
        const auto [guideLabels, instances] = labelInstances(binary);
        cv::Mat labels = guideLabels;
        if (labels.size() != rgb.size())
            cv::resize(guideLabels, labels, rgb.size(), 0, 0, cv::INTER_NEAREST);

        QImage mask(labels.cols, labels.rows, QImage::Format_Grayscale8);
        if (mask.isNull())
            return std::nullopt;
        for (int y = 0; y < labels.rows; ++y)
            std::copy_n(labels.ptr<uchar>(y), labels.cols, mask.scanLine(y));
        return std::vector<InstanceObservation>{{picture, mask, instances}};
    } catch (const std::exception&) {   // OpenCV's own errors and failed allocations
        return std::nullopt;
    }
}

}   // namespace Platform
