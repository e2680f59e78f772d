/*
 * Composes one frame of the pet, and describes such a frame in numbers without painting it. draw
 * places the body by its feet, poses it and adds the rain, then returns to the untilted canvas for
 * the hand, the floating hearts and sleep marks, and the point bursts. footprint follows the same
 * path through layout, pose and handPlacement but records rounded positions and opacities and the
 * area covered. The two must stay in step: a change to what draw paints usually needs its
 * counterpart in footprint. Sprites and shadowed hands come from the Pictures the caller passes
 * in, which keeps them between frames.
 */
#include "App/Drawing/PetDrawing.h"

#include "App/Drawing/Canvas.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/Sprites.h"
#include "Kit/Pet/PetAnimator.h"
#include "Kit/Pet/PetCutout.h"
#include "Kit/Pet/PetPlacement.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double bottomGap = 2;   // points between the lowest tilted corner and the canvas edge

// Lengths of the rain streaks as shares of the body's height. The number of entries also sets how
// many streaks gloomLines draws and footprint records.
constexpr std::array<double, 6> rainLengths{0.3, 0.42, 0.26, 0.46, 0.34, 0.28};

const QString emojiHand = QStringLiteral("\U0001FAF3");
const QString heartSymbol = QStringLiteral("heart.fill");
const QString sparkleSymbol = QStringLiteral("sparkle");

const QColor systemPink = QColor::fromRgbF(1.0f, 0.176f, 0.333f);
const QColor labelColour = Qt::black;
const QColor rainColour = QColor::fromRgbF(0.2f, 0.21f, 0.32f);

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// A sprite drawn at a third of its pixel size, centred on the origin.
void drawCentred(QPainter& painter, const QImage& sprite, const Sprites& sprites)
{
    const QSizeF size = QSizeF(sprite.size()) / Sprites::scale;
    // The visible bounds let the strips skip rows that are wholly transparent.
    PetDrawing::drawImageInStrips(painter, QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), sprite,
                                  sprites.visible(sprite));
}

// The painter's transform and opacity as they were made, put back by reset() and at the end: many
// small pictures each placed from there, without the full copy of the painter's state that
// save() and restore() make for each.
class Untransformed {
public:
    explicit Untransformed(QPainter& painter)
        : m_painter(painter), m_transform(painter.worldTransform()), m_opacity(painter.opacity())
    {
    }
    ~Untransformed() { reset(); }
    // A copy would put the painter back a second time when it was destroyed, perhaps after the
    // painter had moved on.
    Untransformed(const Untransformed&) = delete;
    Untransformed& operator=(const Untransformed&) = delete;

    // Covers transform and opacity alone; a pen, clip or render hint changed in between stays
    // changed.
    void reset() const
    {
        m_painter.setWorldTransform(m_transform);
        m_painter.setOpacity(m_opacity);
    }

private:
    QPainter& m_painter;
    QTransform m_transform;
    double m_opacity;
};

// Where the hand goes: its anchor on the canvas, its turn and opacity, and its picture's rect
// around the anchor (the emoji's own picture sets its rect when drawn).
struct HandPlacement {
    QPointF anchor;
    double rotation = 0;
    double opacity = 0;
    QRectF drawn;
};

// Shared by drawHand and footprint, so that the recorded position is the drawn one. The hand's
// rect stands on the anchor: it is centred sideways and reaches up from there.
HandPlacement handPlacement(const PetDrawing::State& state, const HandLook& look, const HandPose& p, const PetPose& pose,
                            const PetDrawing::Layout& layout)
{
    const double w = layout.size.width(), h = layout.size.height();
    // p.x is an offset from the body's middle in body widths, so 0 looks at the outline between
    // 0.35 and 0.65 of the width. A photo has a straight upper edge, hence 0.
    const double top = state.sprite.isCutout ? PetCutout::top(state.sprite.topEdge, p.x + 0.35, p.x + 0.65) : 0;
    const QSizeF size = PetDrawing::handSize(look, layout.size);
    const double hw = size.width(), hh = size.height();
    const double sink = look.kind == HandLook::Kind::emoji ? 0.16 : 0.05;
    // With the feet at 200, no lift, a height of 100 at scale 1, a top of 0.1, a sink of 0.05 and
    // full press and reach, the anchor is at 200 − 90 + 5 + 4 = 119. At a reach of 0.5 a hand 50
    // points high starts 20 points further up, at 99. The reach also serves as the opacity, so the
    // hand fades in as it comes down.
    return {QPointF(layout.feet.x() + w * p.x,
                    layout.feet.y() - pose.lift - h * pose.scaleY * (1 - top) + h * sink + 4 * p.press
                        - 0.8 * (1 - p.reach) * hh),
            p.rotation, p.reach, QRectF(-hw / 2, -hh, hw, hh)};
}

// The painted frames a press falls between, and how far towards the second.
struct FrameBlend {
    int first = 0;
    int second = 0;
    double fraction = 0;
};

FrameBlend frameBlend(double press, int frames)
{
    // Needs at least one frame, which both callers check. Six frames at press 0.5 give q = 2.5:
    // frames 2 and 3, half way. At press 1 both indices are 5 and the fraction is 0, so nothing
    // past the end is read.
    const double q = std::clamp(press, 0.0, 1.0) * (frames - 1);
    const int i = std::min(frames - 1, static_cast<int>(q));
    return {i, std::min(i + 1, frames - 1), q - i};
}

void drawHand(QPainter& painter, const PetDrawing::State& state, const HandLook& look, const HandPose& p,
              const PetPose& pose, const PetDrawing::Layout& layout, PetDrawing::Pictures& pictures)
{
    const HandPlacement placed = handPlacement(state, look, p, pose, layout);
    const double hh = placed.drawn.height();
    const double scale = PetDrawing::deviceScale(painter);
    // Rounded up to whole pixels, since shadowed looks its pictures up by an integer size.
    const auto pixels = [scale](QSizeF points) {
        return QSize(static_cast<int>(std::ceil(points.width() * scale)), static_cast<int>(std::ceil(points.height() * scale)));
    };

    // The picture to draw with its shadow, and where it goes around the anchor.
    QImage picture;
    QRectF drawn = placed.drawn;
    switch (look.kind) {
    case HandLook::Kind::image:
        picture = pictures.hands.shadowed(look.image, pixels(drawn.size()), scale);
        break;
    case HandLook::Kind::painted: {
        const int n = static_cast<int>(look.frames.size());
        if (n == 0)
            return;
        const auto [i, j, f] = frameBlend(p.press, n);
        picture = pictures.hands.shadowed(look.frames[static_cast<std::size_t>(i)], pixels(drawn.size()), scale);
        // On a frame, or at the last one, the single picture is used and no mix is made.
        if (f > 0.001 && j != i)
            picture = pictures.hands.crossFaded(
                picture, pictures.hands.shadowed(look.frames[static_cast<std::size_t>(j)], pixels(drawn.size()), scale), f);
        break;
    }
    case HandLook::Kind::emoji: {
        const QImage emoji = pictures.sprites.text(emojiHand, hh, QFont::Normal, labelColour);
        if (emoji.isNull())
            return;
        const QSizeF points = QSizeF(emoji.size()) / Sprites::scale;
        // The rendered glyph's own size replaces the nominal square, so the emoji is not
        // stretched; it still stands centred on the anchor.
        drawn = QRectF(-points.width() / 2, -points.height(), points.width(), points.height());
        picture = pictures.hands.shadowed(emoji, pixels(points), scale);
        break;
    }
    }
    if (picture.isNull())
        return;

    painter.save();
    painter.setOpacity(placed.opacity);
    painter.translate(placed.anchor);
    painter.rotate(placed.rotation);
    const double m = HandFrames::margin;
    // The rect grows by the same margin that shadowed added around the picture. Without this the
    // picture and its shadow would be squeezed into the hand's own size.
    PetDrawing::drawImageInStrips(painter, drawn.adjusted(-m, -m, m, m), picture, pictures.hands.visible(picture));
    painter.restore();
}

void drawFloaters(QPainter& painter, double time, const Floaters& floaters, const PetDrawing::Layout& layout,
                  PetDrawing::Pictures& pictures)
{
    const std::vector<Floaters::Frame> frames = floaters.frames(time, layout.size.width());
    if (frames.empty())
        return;
    // Fetched once for all floaters, because their differing sizes come from the painter's scale
    // and not from new sprites.
    const QImage heart = pictures.sprites.symbol(heartSymbol, 14, QFont::Normal, systemPink);
    const QImage zee = pictures.sprites.text(QStringLiteral("z"), 15, QFont::Bold, Qt::white);
    const Untransformed base(painter);
    for (const Floaters::Frame& frame : frames) {
        const QImage& image = frame.kind == Floaters::Kind::heart ? heart : zee;
        if (image.isNull())
            continue;
        // Each floater starts again from the canvas's own transform; otherwise the offsets and
        // scales would add up from one to the next.
        base.reset();
        painter.setOpacity(frame.opacity);
        // Measured from the top of the unposed body, so floaters do not sway or stretch with the
        // pet.
        painter.translate(layout.feet.x() + frame.x, layout.feet.y() - layout.size.height() - frame.y);
        painter.scale(frame.scale, frame.scale);
        drawCentred(painter, image, pictures.sprites);
    }
}

void drawBursts(QPainter& painter, double time, const XPBursts& bursts, const PetDrawing::Layout& layout,
                PetDrawing::Pictures& pictures)
{
    const double w = layout.size.width(), h = layout.size.height();
    const std::vector<XPBursts::Frame> frames = bursts.frames(time, w, h);
    if (frames.empty())
        return;
    // The type size is 0.16 of the body's height, held between 12 and 18 points: a height of 60
    // gives 12, 100 gives 16 and 150 gives 18.
    const double fs = std::min(std::max(0.16 * h, 12.0), 18.0);
    const Untransformed base(painter);
    for (const XPBursts::Frame& frame : frames) {
        const QColor tint = PetDrawing::burstTint(frame.tint);
        base.reset();
        painter.setOpacity(frame.opacity);
        painter.translate(layout.feet.x() + frame.x, layout.feet.y() - h / 2 - frame.y);
        painter.rotate(frame.rotation);
        painter.scale(frame.scale, frame.scale);
        const QImage label = pictures.sprites.text(QStringLiteral("+%1").arg(frame.points), fs, QFont::ExtraBold, tint, Qt::white);
        if (!label.isNull())
            drawCentred(painter, label, pictures.sprites);
        const QImage sparkle = pictures.sprites.symbol(sparkleSymbol, fs, QFont::Bold, tint);
        if (!sparkle.isNull()) {
            // There is no reset before the sparkle, so its offset and size follow the label's turn
            // and scale. Opacity is set rather than multiplied by the painter, which is why
            // frame.opacity appears again. A twinkle of 0 leaves 0.45 of it and a twinkle of 1 the
            // whole.
            painter.setOpacity(frame.opacity * (0.45 + 0.55 * frame.twinkle));
            painter.translate(0.95 * fs, -0.6 * fs);
            const double s = 0.5 + 0.2 * frame.twinkle;
            painter.scale(s, s);
            drawCentred(painter, sparkle, pictures.sprites);
        }
    }
}

}   // namespace

namespace PetDrawing {

const std::array<QColor, 6> burstTints{
    QColor::fromRgbF(1.0f, 0.45f, 0.68f), QColor::fromRgbF(1.0f, 0.6f, 0.35f), QColor::fromRgbF(0.98f, 0.76f, 0.2f),
    QColor::fromRgbF(0.25f, 0.8f, 0.55f), QColor::fromRgbF(0.3f, 0.62f, 0.98f), QColor::fromRgbF(0.62f, 0.45f, 0.98f),
};

QColor burstTint(int tint)
{
    const int n = static_cast<int>(burstTints.size());
    // The second remainder brings negative numbers into range, as C++ keeps the sign: −1 becomes
    // 5, and 7 becomes 1.
    return burstTints[static_cast<std::size_t>(((tint % n) + n) % n)];
}

Layout layout(const QImage& picture, QSizeF canvas, double petHeight)
{
    const QSizeF size = bodySize(picture, petHeight);
    // How far a bottom corner sinks below the feet when the body, at its widest, is tilted as far
    // as it goes about the middle of its base. The feet are raised by this and the gap: a depth of
    // 6 on a canvas 200 high puts them at 192, and the corner still ends 2 points above the edge.
    const double depth = PetPlacement::maxScaleX * (size.width() / 2) * std::sin(radians(PetPlacement::maxTilt));
    return {size, QPointF(canvas.width() / 2, canvas.height() - bottomGap - depth)};
}

void gloomLines(QPainter& painter, const QRectF& rect, double gloom, double time)
{
    // footprint tests the same threshold, so streaks are recorded exactly when they are drawn. The
    // negation also turns away NaN.
    if (!(gloom > 0.01))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(rainLengths.size()); ++i) {
        // The streaks spread evenly from 0.3 of the width left of the centre to 0.3 right of it.
        // Adding i to the sine's phase keeps them from swaying together.
        const double x = rect.center().x() + rect.width() * (0.6 * i / 5 - 0.3) + 0.8 * std::sin(1.3 * time + i);
        const double y = rect.top() + 0.03 * rect.height();
        // In a body 100 points high the first streak is 30 points long at full gloom and 21 at
        // half gloom.
        const double length = rect.height() * rainLengths[static_cast<std::size_t>(i)] * (0.4 + 0.6 * gloom);
        const double flicker = 0.8 + 0.2 * std::sin(1.7 * time + 0.9 * i);
        const QLineF line(x, y, x, y + length);
        // The wider white line goes down first and shows as a rim of 0.9 points on either side of
        // the dark one, which keeps the rain visible on a dark picture.
        QPen halo(withAlpha(Qt::white, 0.22 * gloom * flicker), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        halo.setMiterLimit(10);
        painter.setPen(halo);
        painter.drawLine(line);
        QPen drop(withAlpha(rainColour, 0.95 * gloom * flicker), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        drop.setMiterLimit(10);
        painter.setPen(drop);
        painter.drawLine(line);
    }
    painter.restore();
}

QSizeF handSize(const HandLook& look, QSizeF pet)
{
    const double w = pet.width(), h = pet.height();
    const auto fitted = [&](const QImage& picture) {
        const double a = picture.width() / std::max(1.0, static_cast<double>(picture.height()));
        // Fits the hand within the pet's width and 0.8 of its height. On a pet of 100 × 100 a
        // picture twice as wide as high becomes 100 × 50, and one twice as high as wide becomes 40
        // × 80. A null picture gets width 0, and drawHand then draws nothing.
        const double hh = std::min(w / std::max(a, 0.01), 0.8 * h);
        return QSizeF(a * hh, hh);
    };
    switch (look.kind) {
    case HandLook::Kind::image:
        return fitted(look.image);
    case HandLook::Kind::painted:
        // The first frame sets the size for all of them, which gives neighbouring frames the equal
        // pixel sizes that mixing requires.
        return look.frames.empty() ? QSizeF(0, 0) : fitted(look.frames.front());
    case HandLook::Kind::emoji:
        break;
    }
    // A square side: a pet of 100 × 100 gives 75, and a narrow one of 50 × 100 gives 0.75 × 60 =
    // 45.
    const double s = 0.75 * std::min(1.2 * w, h);
    return {s, s};
}

void draw(QPainter& painter, QSizeF size, double time, const State& state, const Floaters& floaters,
          const XPBursts& bursts, double petHeight, const std::optional<PetBody::Rendered>& body, Pictures& pictures)
{
    const Layout at = layout(state.sprite.image, size, petHeight);
    const double w = at.size.width(), h = at.size.height();
    const PetPose pose = PetAnimator::pose(state.activity, time, state.activitySince, state.gloom, state.still);
    const bool resting = state.activity == Mood::Activity::awake || state.activity == Mood::Activity::sleepy;
    // A still pet at rest has its rain held at time 0. footprint does the same, so passing time
    // alone does not change the streaks' marks.
    const double rainTime = state.still && resting ? 0 : time;

    // Pictures only smoothed: antialiasing would send every transformed picture through the
    // slow path rasteriser, ten times the cost of a smoothed one.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(pose.opacity);
    // The origin moves to the feet before turning and scaling, so the body tilts and stretches
    // about the middle of its base, and rect reaches from there upwards.
    painter.translate(at.feet.x(), at.feet.y() - pose.lift);
    painter.rotate(pose.rotation);
    painter.scale(pose.scaleX, pose.scaleY);
    const QRectF rect(-w / 2, -h, w, h);
    // A body made from another picture or for another size is not used, and the live drawing takes
    // its place. The gloom step is not compared: the caller must pass a body rendered for the
    // present gloom.
    if (body && body->source.cacheKey() == state.sprite.image.cacheKey()
        && body->size.width() == w && body->size.height() == h)
        drawImageInStrips(painter, rect.adjusted(-PetBody::margin, -PetBody::margin, PetBody::margin, PetBody::margin), body->image,
                          body->visible);
    else
        drawBody(painter, state.sprite, rect, state.gloom);
    // Drawn inside the pose so that the rain tilts with the body, and drawn afresh because it
    // moves with time, which a pre-rendered body cannot.
    gloomLines(painter, rect, state.gloom, rainTime);
    painter.restore();

    // From here on the pose no longer applies. The hand takes the lift and vertical scale through
    // handPlacement, and floaters and bursts go by the layout alone.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (state.hand)
        if (const std::optional<HandPose> p = PetAnimator::hand(state.activity, time, state.activitySince))
            drawHand(painter, state, *state.hand, *p, pose, at, pictures);
    drawFloaters(painter, time, floaters, at, pictures);
    drawBursts(painter, time, bursts, at, pictures);
    painter.restore();
}

Footprint footprint(QSizeF size, double time, const State& state, const Floaters& floaters, const XPBursts& bursts,
                    double petHeight, double scale)
{
    const Layout at = layout(state.sprite.image, size, petHeight);
    const double w = at.size.width(), h = at.size.height();
    const PetPose pose = PetAnimator::pose(state.activity, time, state.activitySince, state.gloom, state.still);
    const bool resting = state.activity == Mood::Activity::awake || state.activity == Mood::Activity::sleepy;
    const double rainTime = state.still && resting ? 0 : time;

    Footprint print;
    std::vector<long long>& marks = print.marks;
    // Rounding to device pixels makes movements too small to matter vanish: at scale 2, 10.1 and
    // 10.2 points both give 20.
    const auto pixel = [&](double points) { return std::llround(points * scale); };
    const auto alpha = [&](double opacity) { return std::llround(std::clamp(opacity, 0.0, 1.0) * 255); };
    // Four mapped corners record position, turn, stretch and size together, without a mark for
    // each.
    const auto corners = [&](const QTransform& t, const QRectF& r) {
        for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            const QPointF mapped = t.map(corner);
            marks.push_back(pixel(mapped.x()));
            marks.push_back(pixel(mapped.y()));
        }
    };
    // The gloom enters as the step used for pre-rendered bodies, so a change within one step adds
    // no difference here.
    marks.insert(marks.end(), {state.sprite.image.cacheKey(), PetBody::gloomStep(state.gloom), pixel(size.width()),
                               pixel(size.height()), std::llround(scale * 1000)});

    QTransform body;
    body.translate(at.feet.x(), at.feet.y() - pose.lift);
    body.rotate(pose.rotation);
    body.scale(pose.scaleX, pose.scaleY);
    const QRectF rect(-w / 2, -h, w, h);
    corners(body, rect);
    marks.push_back(alpha(pose.opacity));
    // The shadow and frame lie within the body's margin, and so does the rain.
    const double edge = PetBody::margin + 2;
    // mapRect gives the upright bounds of the tilted body, so the corners of a turned picture lie
    // inside the extent.
    print.extent = body.mapRect(rect.adjusted(-edge, -edge, edge, edge));
    if (state.gloom > 0.01) {
        for (int i = 0; i < static_cast<int>(rainLengths.size()); ++i) {
            // Sway and flicker are the parts of a streak that change with time, so they are
            // recorded per streak; the rest follows from the body's corners and the gloom. These
            // formulas must match those in gloomLines.
            marks.push_back(pixel(0.8 * std::sin(1.3 * rainTime + i)));
            marks.push_back(alpha(0.95 * state.gloom * (0.8 + 0.2 * std::sin(1.7 * rainTime + 0.9 * i))));
        }
    }

    if (state.hand)
        if (const std::optional<HandPose> p = PetAnimator::hand(state.activity, time, state.activitySince)) {
            const HandPlacement placed = handPlacement(state, *state.hand, *p, pose, at);
            QTransform hand;
            hand.translate(placed.anchor.x(), placed.anchor.y());
            hand.rotate(placed.rotation);
            corners(hand, placed.drawn);
            marks.push_back(alpha(placed.opacity));
            // A painted hand can change its picture while its place stays the same, so the frames
            // and their blend need marks of their own.
            if (state.hand->kind == HandLook::Kind::painted && !state.hand->frames.empty()) {
                const FrameBlend blend = frameBlend(p->press, static_cast<int>(state.hand->frames.size()));
                marks.insert(marks.end(), {blend.first, blend.second, alpha(blend.fraction)});
            }
            // The emoji's picture is a little larger than its nominal square.
            const double m = HandFrames::margin + (state.hand->kind == HandLook::Kind::emoji ? placed.drawn.height() / 2 : 2);
            // United with the body's extent, because the hand can reach above or beside it.
            print.extent |= hand.mapRect(placed.drawn.adjusted(-m, -m, m, m));
        }

    // Hearts, sleep marks and bursts rise above the body: the whole canvas is theirs.
    const std::vector<Floaters::Frame> floating = floaters.frames(time, w);
    // The scale is recorded as the pixel size of a 16-point picture, close to the 14 and 15 points
    // of the sprites, so it counts once it would alter the drawn size by about a pixel.
    for (const Floaters::Frame& frame : floating)
        marks.insert(marks.end(), {static_cast<long long>(frame.kind), pixel(frame.x), pixel(frame.y),
                                   pixel(16 * frame.scale), alpha(frame.opacity)});
    const bool bursting = !bursts.frames(time, w, h).empty();
    if (bursting)
        marks.push_back(std::llround(time * 1000));   // labels turn, scale and twinkle at once: always new
    // Comes last because it replaces the extent gathered from body and hand instead of adding to
    // it.
    if (!floating.empty() || bursting)
        print.extent = QRectF(QPointF(0, 0), size);
    return print;
}

}   // namespace PetDrawing
