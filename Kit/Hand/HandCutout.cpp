#include "Kit/Hand/HandCutout.h"

#include "Kit/Hand/Lab.h"
#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/Vision.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace HandCutout {

namespace {

constexpr int maximumHands = 2;
constexpr double padding = 0.12;   // of the hand's length, around its box
constexpr int fewestMeasured = 6;  // of the four knuckles and four tips

// The skin mask, in palm lengths: a hand's edge lies within `reach` of its bones and palm, and
// the background is sampled from there out to `beyond`.
constexpr double reach = 0.3;
constexpr double beyond = 0.45;
constexpr double shortestPalm = 4;              // pixels
constexpr double leastContrast = 8;             // L*a*b* distance between skin and background
constexpr double plainSpread = 8;               // L*a*b* distance of most background from its median
constexpr std::array<double, 5> alongBone{0.2, 0.35, 0.5, 0.65, 0.8};

// What the skin mask says of a pixel.
enum class Near : std::uint8_t { outside, background, hand };

// A picture's pixels as a width × height grid, top row first.
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<Near> cells;
    [[nodiscard]] Near& at(int x, int y) { return cells[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Every cell that `pass` accepts and that 4-connects to a seed through such cells.
template <typename Pass>
std::vector<bool> flood(const Grid& grid, const std::vector<std::size_t>& seeds, Pass pass)
{
    std::vector<bool> reached(grid.cells.size(), false);
    std::deque<std::size_t> queue;
    const auto visit = [&](std::size_t i) {
        if (!reached[i] && pass(i)) {
            reached[i] = true;
            queue.push_back(i);
        }
    };
    for (std::size_t i : seeds)
        visit(i);
    const auto w = std::size_t(grid.width);
    while (!queue.empty()) {
        const std::size_t i = queue.front();
        queue.pop_front();
        const std::size_t x = i % w;
        if (x > 0)
            visit(i - 1);
        if (x + 1 < w)
            visit(i + 1);
        if (i >= w)
            visit(i - w);
        if (i + w < grid.cells.size())
            visit(i + w);
    }
    return reached;
}

Lab labOf(QRgb pixel)
{
    return Lab(HandProfile::Colour{qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0});
}

// Lightness counts half: a shadow on the background, or across a finger, changes it most.
double distance(const Lab& p, const Lab& q)
{
    return std::hypot((p.l - q.l) / 2, p.a - q.a, p.b - q.b);
}

Lab medianOf(const std::vector<Lab>& colours)
{
    std::vector<double> l, a, b;
    for (const Lab& c : colours) {
        l.push_back(c.l);
        a.push_back(c.a);
        b.push_back(c.b);
    }
    return {median(l), median(a), median(b)};
}

// The bones and palm of a pose drawn `width` pixels thick, in top-left pixel positions, on a
// picture of `size`: 255 where drawn.
QImage drawnHand(const std::map<HandGuide::Joint, QPointF>& at, QSize size, double width)
{
    using J = HandGuide::Joint;
    QImage drawn(size, QImage::Format_Grayscale8);
    drawn.fill(0);
    QPainter painter(&drawn);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    QPolygonF palm;
    for (J joint : {J::wrist, J::thumbCMC, J::indexMCP, J::middleMCP, J::ringMCP, J::littleMCP})
        if (const auto p = at.find(joint); p != at.end())
            palm << p->second;
    painter.drawPolygon(palm);
    for (const auto& chain : bones()) {
        QPolygonF line;
        for (J joint : chain)
            if (const auto p = at.find(joint); p != at.end())
                line << p->second;
        painter.drawPolyline(line);
    }
    return drawn;
}

// The skin mask of a pose on an RGB32 picture; none without a palm, on a background that is not
// plain, or without contrast.
std::optional<Grid> skinMask(const QImage& rgb, const HandGuide::Pose& pose)
{
    using J = HandGuide::Joint;
    std::map<J, QPointF> at;
    // A joint far beyond the picture is no guide to the hand, and its pixel position could overflow.
    const QRectF reasonable(-rgb.width(), -rgb.height(), 3.0 * rgb.width(), 3.0 * rgb.height());
    for (J joint : HandGuide::allJoints())
        if (const auto p = pose.point(joint)) {
            const QPointF pixel(p->x() * rgb.width(), (1 - p->y()) * rgb.height());
            if (reasonable.contains(pixel))
                at[joint] = pixel;
        }
    if (!at.count(J::wrist) || !at.count(J::middleMCP))
        return std::nullopt;
    const QPointF palmAxis = at[J::middleMCP] - at[J::wrist];
    const double palm = std::hypot(palmAxis.x(), palmAxis.y());
    if (!(palm > shortestPalm))
        return std::nullopt;

    // Skin from the bones' middles and from the palm between the wrist and each knuckle.
    std::vector<Lab> skin;
    const auto sample = [&](QPointF from, QPointF to) {
        for (double t : alongBone) {
            const QPoint p = (from + t * (to - from)).toPoint();
            if (rgb.rect().contains(p))
                skin.push_back(labOf(rgb.pixel(p)));
        }
    };
    for (const auto& chain : bones())
        for (std::size_t k = 1; k + 1 < chain.size(); ++k)
            if (at.count(chain[k]) && at.count(chain[k + 1]))
                sample(at[chain[k]], at[chain[k + 1]]);
    for (J knuckle : HandGuide::knuckles)
        if (at.count(knuckle))
            sample(at[J::wrist], at[knuckle]);

    const QImage near = drawnHand(at, rgb.size(), 2 * reach * palm);
    const QImage around = drawnHand(at, rgb.size(), 2 * beyond * palm);
    std::vector<Lab> background;
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2)
            if (around.constScanLine(y)[x] && !near.constScanLine(y)[x])
                background.push_back(labOf(rgb.pixel(x, y)));
    if (skin.empty() || background.empty())
        return std::nullopt;
    const Lab skinColour = medianOf(skin), backgroundColour = medianOf(background);
    if (distance(skinColour, backgroundColour) < leastContrast)
        return std::nullopt;
    // Plain: three in four background samples lie close to its median colour.
    std::vector<double> spread;
    for (const Lab& c : background)
        spread.push_back(distance(c, backgroundColour));
    const auto quarter = spread.begin() + std::ptrdiff_t(spread.size() * 3 / 4);
    std::nth_element(spread.begin(), quarter, spread.end());
    if (!(*quarter <= plainSpread))
        return std::nullopt;

    Grid grid{rgb.width(), rgb.height(), std::vector<Near>(std::size_t(rgb.width()) * std::size_t(rgb.height()), Near::outside)};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (near.constScanLine(y)[x]) {
                const Lab c = labOf(line[x]);
                grid.at(x, y) = distance(c, skinColour) < distance(c, backgroundColour) ? Near::hand : Near::background;
            }
    }
    // Background is what joins the space beyond the reach (or the picture's edge); the rest of the
    // reach is hand, creases and glints included.
    std::vector<std::size_t> seeds;
    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        const std::size_t x = i % std::size_t(grid.width), y = i / std::size_t(grid.width);
        if (grid.cells[i] == Near::outside || x == 0 || y == 0 || x + 1 == std::size_t(grid.width) || y + 1 == std::size_t(grid.height))
            seeds.push_back(i);
    }
    const std::vector<bool> open = flood(grid, seeds, [&](std::size_t i) { return grid.cells[i] != Near::hand; });
    std::vector<std::size_t> joints;
    for (const auto& [joint, p] : at)
        if (const QPoint q = p.toPoint(); rgb.rect().contains(q))
            joints.push_back(std::size_t(q.y()) * std::size_t(grid.width) + std::size_t(q.x()));
    const std::vector<bool> joined = flood(grid, joints, [&](std::size_t i) { return grid.cells[i] != Near::outside && !open[i]; });
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        if (grid.cells[i] != Near::outside)
            grid.cells[i] = joined[i] ? Near::hand : Near::background;
    return grid;
}

// The picture with every pixel that the grid calls no hand transparent.
QImage masked(const QImage& picture, const Grid& grid)
{
    QImage out = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            if (grid.cells[std::size_t(y) * std::size_t(grid.width) + std::size_t(x)] != Near::hand)
                std::memset(line + 4 * x, 0, 4);
    }
    return out;
}

}   // namespace

QString Failure::message() const
{
    return QStringLiteral("Couldn't find your hand in the photo. Try again?");
}

const char* Failure::what() const noexcept
{
    return "no hand in the photo";
}

const std::array<std::array<HandGuide::Joint, 5>, 5>& bones()
{
    using J = HandGuide::Joint;
    static constexpr std::array<std::array<J, 5>, 5> chains{{
        {J::wrist, J::thumbCMC, J::thumbMP, J::thumbIP, J::thumbTip},
        {J::wrist, J::indexMCP, J::indexPIP, J::indexDIP, J::indexTip},
        {J::wrist, J::middleMCP, J::middlePIP, J::middleDIP, J::middleTip},
        {J::wrist, J::ringMCP, J::ringPIP, J::ringDIP, J::ringTip},
        {J::wrist, J::littleMCP, J::littlePIP, J::littleDIP, J::littleTip},
    }};
    return chains;
}

std::optional<HandGuide::Pose> detect(const QImage& picture, const Platform::Vision& vision)
{
    if (picture.isNull())
        return std::nullopt;
    const auto hands = vision.detectHands(picture, maximumHands);
    if (!hands)
        return std::nullopt;
    return HandGuide::Pose::largest(*hands, double(picture.width()) / double(picture.height()));
}

bool complete(const HandGuide::Pose& pose)
{
    using J = HandGuide::Joint;
    if (!pose.point(J::wrist) || !pose.point(J::middleMCP))
        return false;
    int usable = 0;
    for (const auto& list : {HandGuide::knuckles, HandGuide::tips})
        for (J joint : list)
            usable += pose.point(joint) ? 1 : 0;
    return usable >= fewestMeasured;
}

std::optional<QRectF> paddedBounds(const HandGuide::Pose& pose)
{
    const auto box = pose.bounds();
    const auto length = pose.length();
    if (!box || !length)
        return std::nullopt;
    const double dy = padding * *length;
    const double dx = dy / pose.aspect;
    return box->adjusted(-dx, -dy, dx, dy);
}

std::optional<QImage> lift(const QImage& picture, const HandGuide::Pose& pose, const Platform::Vision& vision)
{
    const auto around = paddedBounds(pose);
    if (!around || picture.isNull())
        return std::nullopt;
    // On a plain wall or table the colour alone tells the hand apart, at the photo's own size; the
    // foreground request may find no edge there at all, and at its working size it joins fingers
    // that touch.
    if (auto skin = skinLift(picture, pose))
        return skin;
    const auto observations = vision.foregroundInstances(picture, around);
    if (!observations || observations->empty())
        return std::nullopt;
    const auto& observation = observations->front();
    if (observation.allInstances.empty())
        return std::nullopt;
    const auto chosen = PetCutout::instances(observation.instanceMask, *around);
    if (!chosen || chosen->empty())
        return std::nullopt;
    auto lifted = observation.maskedImage(*chosen, Platform::Vision::InstanceObservation::Crop::none);
    if (!lifted || lifted->size() != picture.size())
        return std::nullopt;
    return lifted;
}

std::optional<QImage> skinLift(const QImage& picture, const HandGuide::Pose& pose)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const auto skin = skinMask(rgb, pose);
    if (!skin)
        return std::nullopt;
    return masked(picture, *skin);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // Not-a-number values sort last, so that the order is strict.
    std::nth_element(values.begin(), middle, values.end(), [](double a, double b) {
        return std::isnan(b) ? !std::isnan(a) : a < b;
    });
    return *middle;
}

std::optional<std::vector<std::uint8_t>> rgba(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage converted = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull())
        return std::nullopt;
    const std::size_t row = 4 * static_cast<std::size_t>(converted.width());
    std::vector<std::uint8_t> bytes(row * static_cast<std::size_t>(converted.height()));
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * row, converted.constScanLine(y), row);
    return bytes;
}

std::optional<QImage> image(const std::vector<std::uint8_t>& bytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const std::size_t row = 4 * static_cast<std::size_t>(width);
    if (bytes.size() / row != static_cast<std::size_t>(height) || bytes.size() % row != 0)
        return std::nullopt;
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    // Row by row: the picture may pad its lines.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * row, row);
    return picture;
}

}   // namespace HandCutout
