/*
 * Checks how a clip becomes a script of numbered frames, 60 to the second, and what the manifest
 * says of it. ClipScript::make lays the segments end to end, gives each an inclusive range of
 * frames and gives each frame a time counted from the script's start, t0. Tables of cases hold the
 * expected ranges, pet rectangles and scale texts. Single tests cover the search for the start
 * time that shows a hop, the particles already in the air at the start, and segments without time.
 * Only numbers and JSON are compared, not pictures.
 */
#include "App/Demo/ClipScript.h"

#include "App/Demo/ClipRenderer.h"
#include "App/Demo/DemoRenderer.h"
#include "App/Drawing/PetDrawing.h"
#include "App/Pet/PetModel.h"
#include "Kit/Pet/PetAnimator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace DemoRenderer;
using Activity = Mood::Activity;

// Both ends are inclusive, so 0 to 359 is 360 frames, and a segment without frames has a `to` one
// below its `from`.
struct Span {
    Activity activity;
    int from, to;
    friend bool operator==(const Span&, const Span&) = default;
};

// Leaves out the time since when each activity has lasted, which has a test of its own below.
std::vector<Span> spans(const ClipScript& script)
{
    std::vector<Span> out;
    for (const ClipScript::Segment& s : script.segments)
        out.push_back({s.activity, s.from, s.to});
    return out;
}

// A sprite without the cost of drawing the built-in pet: only the picture's aspect matters here.
PetSprite plain(int w, int h, bool isCutout = true)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return PetModel::spriteOf(image, isCutout, QStringLiteral("Test"), Species::dog);
}

std::vector<Clip> allClips()
{
    std::vector<Clip> clips = Clip::table(plain(100, 100));
    // A petting clip is made from just a name and a sprite, which is why these two share the same
    // ranges and bursts in the table below.
    clips.push_back(Clip::petting(QStringLiteral("dog"), plain(100, 100)));
    clips.push_back(Clip::petting(QStringLiteral("mine"), plain(100, 100)));
    return clips;
}

// The result points into the list that was passed in, so the caller must keep that list in a
// variable for as long as it uses the clip.
const Clip& named(const std::vector<Clip>& clips, const char* name)
{
    for (const Clip& c : clips)
        if (c.name == QLatin1String(name))
            return c;
    throw std::runtime_error(name);
}

struct ClipCase {
    const char* name;
    std::vector<Span> segments;
    std::vector<int> bursts;
};
class ClipTable : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipTable, NumbersEveryFrameAcrossItsSegmentsAndBurstsOnlyWhilePetted)
{
    const ClipCase& c = GetParam();
    const std::vector<Clip> clips = allClips();
    const ClipScript script = ClipScript::make(named(clips, c.name));
    EXPECT_EQ(spans(script), c.segments);
    EXPECT_EQ(script.burstFrames(), c.bursts);
    // The last segment's inclusive end plus one: "idle" ends at 359 and has 360 frames.
    ASSERT_EQ(script.frames.size(), std::size_t(c.segments.back().to + 1));
    for (std::size_t i = 0; i < script.frames.size(); ++i) {
        const ClipScript::Frame& f = script.frames[i];
        EXPECT_EQ(f.index, int(i));
        // Each time is worked out from the index, not added up from frame to frame: frame 90 lies
        // 1.5 seconds after t0.
        EXPECT_DOUBLE_EQ(f.time, script.t0 + double(i) / 60);
        // A frame stores the position of its segment in the script's list, and its index must lie
        // within that segment's range.
        const ClipScript::Segment& s = script.segments[f.segment];
        EXPECT_TRUE(s.from <= f.index && f.index <= s.to) << i;
    }
    // The manifest describes the same segments.
    const nlohmann::json member = ClipRenderer::member(named(clips, c.name), script, 2);
    EXPECT_EQ(member["frames"], script.frames.size());
    ASSERT_EQ(member["segments"].size(), c.segments.size());
    for (std::size_t i = 0; i < c.segments.size(); ++i)
        EXPECT_EQ(member["segments"][i],
                  (nlohmann::json{{"activity", Mood::rawValue(c.segments[i].activity)}, {"from", c.segments[i].from}, {"to", c.segments[i].to}}));
}

// Bursts come every 60 frames after the petting starts, the first one a full second in. For
// "petted" that is 120 to 360; the next would be 420, which already belongs to the glowing
// segment. "happy" is six glowing segments of 84 frames, 1.4 seconds each, and 12 awake frames to
// close.
INSTANTIATE_TEST_SUITE_P(Clips, ClipTable, testing::Values(
    ClipCase{"idle", {{Activity::awake, 0, 359}}, {}},
    ClipCase{"petted", {{Activity::awake, 0, 59}, {Activity::petted, 60, 419}, {Activity::glowing, 420, 659}, {Activity::awake, 660, 719}},
             {120, 180, 240, 300, 360}},
    ClipCase{"sleepy", {{Activity::sleepy, 0, 359}}, {}},
    ClipCase{"happy", {{Activity::glowing, 0, 83}, {Activity::glowing, 84, 167}, {Activity::glowing, 168, 251}, {Activity::glowing, 252, 335},
                       {Activity::glowing, 336, 419}, {Activity::glowing, 420, 503}, {Activity::awake, 504, 515}}, {}},
    ClipCase{"gloomy", {{Activity::awake, 0, 239}}, {}},
    ClipCase{"dog", {{Activity::awake, 0, 59}, {Activity::petted, 60, 359}, {Activity::glowing, 360, 539}}, {120, 180, 240, 300}},
    ClipCase{"mine", {{Activity::awake, 0, 59}, {Activity::petted, 60, 359}, {Activity::glowing, 360, 539}}, {120, 180, 240, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipScriptTest, EveryLaterSegmentBeginsItsActivityAnew)
{
    const std::vector<Clip> clips = allClips();
    const Clip& happy = named(clips, "happy");
    EXPECT_TRUE(happy.noHand);
    const ClipScript script = ClipScript::make(happy);
    ASSERT_EQ(script.segments.size(), 7U);
    // The first segment is dated 10 seconds before the clip, so its activity is already well under
    // way in frame 0.
    EXPECT_DOUBLE_EQ(script.segments[0].since, script.t0 - 10);
    // Segments that repeat the same activity still get a new start each, at the time of their own
    // first frame; without it the six glowing segments would run on as one.
    for (std::size_t i = 1; i < script.segments.size(); ++i)
        EXPECT_DOUBLE_EQ(script.segments[i].since, script.t0 + double(script.segments[i].from) / 60) << i;
    EXPECT_EQ(script.segments[5].from, 420);
}

TEST(ClipScriptTest, TheTableSetsGloomHopsHandsAndBurstsPerClip)
{
    const std::vector<Clip> clips = allClips();
    EXPECT_DOUBLE_EQ(named(clips, "gloomy").gloom, 0.9617341746387137);
    // Each setting is compared with the names of the clips that may have it, so a new clip in the
    // table that uses one fails here until its name is added.
    for (const Clip& c : clips) {
        EXPECT_EQ(c.hopAt.has_value(), c.name == "idle") << c.name.toStdString();
        EXPECT_EQ(c.xp, c.name == "petted" || c.name == "dog" || c.name == "mine") << c.name.toStdString();
        EXPECT_EQ(c.noHand, c.name == "happy") << c.name.toStdString();
        if (c.name != "gloomy") {
            EXPECT_EQ(c.gloom, 0);
        }
    }
}

TEST(ClipScriptTest, IdleShowsItsFirstHopUnderWayAtFrame120)
{
    const std::vector<Clip> clips = allClips();
    const ClipScript script = ClipScript::make(named(clips, "idle"));
    // Asks the animator for the pose at the frame's own time, with the start of the first segment,
    // as a viewer of that frame would see it.
    const auto lift = [&script](int frame) {
        return PetAnimator::pose(Activity::awake, script.frames[std::size_t(frame)].time, script.segments[0].since, 0, false).lift;
    };
    // Frame 120 lies 2 seconds after t0.
    EXPECT_GE(lift(120), ClipScript::hopLift);
    // The hop shown is the first at or after the time base.
    EXPECT_GE(script.t0 + 2, ClipScript::timeBase);
    // Shows that no earlier frame would do: either the one before lies ahead of the time base, or
    // the pet is not yet lifted enough in it.
    EXPECT_TRUE(script.t0 + 2 - 1.0 / 60 < ClipScript::timeBase || lift(119) < ClipScript::hopLift);
    // A clip without a hop to show starts at the time base itself.
    EXPECT_DOUBLE_EQ(ClipScript::make(named(clips, "petted")).t0, ClipScript::timeBase);
}

TEST(ClipScriptTest, TheHopSearchGivesUpAfterTenMinutesOfFrames)
{
    int calls = 0;
    const auto never = [&calls](double) { ++calls; return 0.0; };
    EXPECT_EQ(ClipScript::timeBaseFor(2, never), ClipScript::timeBase);
    // 10 minutes of 60 seconds of 60 frames. The search then falls back to the plain time base
    // instead of running on.
    EXPECT_EQ(calls, 36000);
    // The lift first appears 9 seconds after the time base. It should be seen 2 seconds into the
    // clip, so the clip has to start at 7.
    const auto late = [](double t) { return t >= ClipScript::timeBase + 9 ? 0.02 : 0.0; };
    EXPECT_NEAR(ClipScript::timeBaseFor(2, late), ClipScript::timeBase + 7, 1e-9);
    // With no hop time asked for, the late hop has no influence on the start.
    EXPECT_EQ(ClipScript::timeBaseFor(std::nullopt, late), ClipScript::timeBase);
}

TEST(ClipScriptTest, SleepMarksAreAlreadyRisingWhenASleepyClipStarts)
{
    const double t0 = ClipScript::timeBase;
    const Floaters sleepy = ClipScript::prelude(t0, Activity::sleepy);
    ASSERT_FALSE(sleepy.particles.empty());
    EXPECT_TRUE(sleepy.has(Floaters::Kind::zee, t0));
    for (const Floaters::Particle& p : sleepy.particles) {
        EXPECT_EQ(p.kind, Floaters::Kind::zee);
        // Marks may have been born up to 3 seconds before the start, but not at the start itself.
        EXPECT_TRUE(p.born >= t0 - 3 && p.born < t0);
    }
    EXPECT_TRUE(ClipScript::prelude(t0, Activity::petted).has(Floaters::Kind::heart, t0));
    EXPECT_TRUE(ClipScript::prelude(t0, Activity::awake).particles.empty());
}

TEST(ClipScriptTest, SegmentsWithoutTimeHaveNoFrames)
{
    // A negative length and one that is not a number both count as no frames: each range ends at
    // -1 and the next segment still begins at 0. The half second then fills frames 0 to 29.
    Clip odd{QStringLiteral("odd"), plain(10, 10), {{Activity::awake, -1}, {Activity::petted, std::nan("")}, {Activity::sleepy, 0.5}}};
    const ClipScript script = ClipScript::make(odd);
    EXPECT_EQ(spans(script), (std::vector<Span>{{Activity::awake, 0, -1}, {Activity::petted, 0, -1}, {Activity::sleepy, 0, 29}}));
    EXPECT_EQ(script.frames.size(), 30U);
    EXPECT_TRUE(ClipScript::make(Clip{QStringLiteral("empty"), plain(10, 10), {}}).frames.empty());
}

struct RectCase {
    const char* name;
    QSize picture;
    bool isCutout;
    double scale;
    std::int64_t x, w, h;
};
class PetRect : public testing::TestWithParam<RectCase> {};

TEST_P(PetRect, IsTheBodyInFramePixelsFromTheTopLeft)
{
    const RectCase& c = GetParam();
    const Clip clip = Clip::petting(QStringLiteral("dog"), plain(c.picture.width(), c.picture.height(), c.isCutout));
    const nlohmann::json rect = ClipRenderer::member(clip, ClipScript::make(clip), c.scale)["petRect"];
    EXPECT_EQ(rect["x"], c.x);
    EXPECT_EQ(rect["w"], c.w);
    EXPECT_EQ(rect["h"], c.h);
    const PetDrawing::Layout layout = PetDrawing::layout(clip.sprite.image, ClipRenderer::canvasSize, ClipRenderer::petHeight);
    // The table has no column for y, since it follows from the layout: the feet less the body's
    // height, scaled and then rounded.
    EXPECT_EQ(rect["y"], std::llround((layout.feet.y() - layout.size.height()) * c.scale));
    // The standing body fits in the frame.
    EXPECT_GE(rect["y"].get<std::int64_t>(), 0);
    // The canvas is 240 points high, so the bottom of the body may touch the lower edge but not
    // pass it.
    EXPECT_LE(rect["y"].get<std::int64_t>() + c.h, std::llround(240 * c.scale));
}

// The body is centred on a canvas 400 points wide. A portrait 50 wide starts at 175, and 175 times
// 1.5 is 262.5, rounded to 263. The wide photo is held to 224 by 74.67 points, so it starts at 88
// and at scale 2 gives 176, 448 and 149.
INSTANTIATE_TEST_SUITE_P(Sprites, PetRect, testing::Values(
    RectCase{"SquareAtTwo", {100, 100}, true, 2, 300, 200, 200},
    RectCase{"PortraitAtOneAndAHalf", {50, 100}, true, 1.5, 263, 75, 150},
    // Too wide for the width limit of 224 points: the height follows the aspect.
    RectCase{"WideFramedPhotoAtTwo", {300, 100}, false, 2, 176, 448, 149}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
    const char* name;
    const char* text;
    double scale;
};
class DemoScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(DemoScale, ReadsAWholeDecimalNumberInRangeElseTwo)
{
    EXPECT_EQ(DemoRenderer::scale(GetParam().text), GetParam().scale);
}

// Accepted are numbers above 0 and up to 16, with at most one plus in front and nothing before or
// after. No accepted text here stands for 2, so a fallback cannot pass for a number that was read.
INSTANTIATE_TEST_SUITE_P(Texts, DemoScale, testing::Values(
    ScaleCase{"Empty", "", 2}, ScaleCase{"Whole", "3", 3}, ScaleCase{"Half", "1.5", 1.5}, ScaleCase{"Small", "0.5", 0.5},
    ScaleCase{"Plus", "+1.5", 1.5}, ScaleCase{"Exponent", "1e0", 1}, ScaleCase{"Largest", "16", 16},
    ScaleCase{"LeadingSpace", " 1.5", 2}, ScaleCase{"TrailingText", "1.5x", 2}, ScaleCase{"TrailingSpace", "1.5 ", 2},
    ScaleCase{"Word", "big", 2}, ScaleCase{"Comma", "1,5", 2}, ScaleCase{"PlusMinus", "+-1", 2},
    ScaleCase{"Zero", "0", 2}, ScaleCase{"Negative", "-1", 2}, ScaleCase{"TooLarge", "16.5", 2},
    ScaleCase{"OutOfRange", "1e400", 2}, ScaleCase{"Infinite", "inf", 2}, ScaleCase{"NotANumber", "nan", 2}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
