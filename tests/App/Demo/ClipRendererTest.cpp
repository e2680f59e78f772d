/*
 * Checks the drawing of demo clips: transparent frames, the hand, gloom, sleep marks, numbered
 * files and the still with the XP bursts. The fixture shortens a clip from the table, makes its
 * script and has a shared renderer hand over the frames, which are kept by index. The tests then
 * pick single pixels by the pet's rectangle, which comes from the clip's manifest member at the
 * same scale of 2. Tests that write clips to a folder use a second renderer at scale 0.5 and read
 * what it prints as well.
 */
#include "App/Demo/ClipRenderer.h"

#include "App/Demo/DemoRenderer.h"
#include "App/Drawing/PetDrawing.h"
#include "App/Pet/PetModel.h"
#include "Kit/Pet/PetPlacement.h"
#include "tests/Renders.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace DemoRenderer;
using Activity = Mood::Activity;

class ClipRendererTest : public testing::Test {
protected:
    // The table's clip cut down to its first seconds, which draw the same frames as the whole.
    Clip opening(const char* name, double seconds) const
    {
        for (Clip clip : Clip::table(builtIn)) {
            if (clip.name != QLatin1String(name))
                continue;
            std::vector<Clip::Segment> kept;
            for (Clip::Segment s : clip.segments) {
                // The parameter counts down as the time still to fill. For "petted" and 2.5, the
                // awake second leaves 1.5, the petting is cut to 1.5, and the segments after it
                // get 0 and are dropped.
                s.seconds = std::min(s.seconds, seconds);
                seconds -= s.seconds;
                if (s.seconds > 0)
                    kept.push_back(s);
            }
            clip.segments = kept;
            return clip;
        }
        // A misspelt name ends the test here instead of letting it go on with an empty clip.
        throw std::runtime_error(name);
    }
    // The frames of a clip at scale 2 by index.
    std::map<int, QImage> frames(const Clip& clip)
    {
        std::map<int, QImage> out;
        // A second picture under the same index would replace the first, so the size of the map
        // counts distinct frames.
        renderer.draw(clip, ClipScript::make(clip), [&out](int index, const QImage& picture) { out[index] = picture; });
        return out;
    }
    static QRect petRect(const Clip& clip)
    {
        // The scale has to match the shared renderer's, because the rectangle is in frame pixels
        // and is used to pick pixels from its frames.
        const nlohmann::json r = ClipRenderer::member(clip, ClipScript::make(clip), 2)["petRect"];
        return {r["x"].get<int>(), r["y"].get<int>(), r["w"].get<int>(), r["h"].get<int>()};
    }
    static QColor centre(const QImage& frame, const QRect& pet) { return frame.pixelColor(pet.center()); }
    // Kept over a desktop-like backdrop, where the white sleep marks show as they do on screen.
    static void keep(const QImage& frame, const QString& name)
    {
        QImage desk(frame.size(), QImage::Format_ARGB32_Premultiplied);
        desk.fill(QColor(70, 90, 120));
        // The painter is a temporary that ends with this statement, so painting on the desk is
        // finished before the picture is kept.
        QPainter(&desk).drawImage(QRect(QPoint(0, 0), frame.size()), frame);
        keepRender(desk, name);
    }

    const PetSprite builtIn = PetModel::builtInSprite();
    ClipRenderer renderer{2, ClipRenderer::standardHand(), RoundedFont::choose()};
};

}   // namespace

TEST_F(ClipRendererTest, DrawsTransparentFramesOfTheWholeCanvasWithThePetInItsRect)
{
    const Clip petted = opening("petted", 2.5);
    const std::map<int, QImage> drawn = frames(petted);
    // 2.5 seconds at 60 frames each.
    ASSERT_EQ(drawn.size(), 150U);
    const QRect pet = petRect(petted);
    // The first frame, one a second into the petting, which starts at frame 60, and the last.
    for (const int i : {0, 120, 149}) {
        const QImage& f = drawn.at(i);
        EXPECT_EQ(f.size(), QSize(800, 480));
        EXPECT_EQ(f.pixelColor(2, 2).alpha(), 0) << i;
        EXPECT_EQ(centre(f, pet).alpha(), 255) << i;
    }
    // While petted the hand comes in over the pet's head; awake, nothing is above it.
    const auto above = [&pet](const QImage& f) {
        // One row of pixels is sampled, 40 above the rectangle or 20 points at scale 2, at every
        // fourth column. The alpha limit leaves out faint pixels.
        int opaque = 0;
        for (int x = pet.left(); x <= pet.right(); x += 4)
            opaque += f.pixelColor(x, pet.top() - 40).alpha() > 128;
        return opaque;
    };
    EXPECT_EQ(above(drawn.at(0)), 0);
    EXPECT_GT(above(drawn.at(120)), 0);
    keep(drawn.at(0), QStringLiteral("demo-petted-000"));
    keep(drawn.at(120), QStringLiteral("demo-petted-120"));
}

TEST_F(ClipRendererTest, GloomDarkensThePetAndSleepMarksFloatFromTheFirstFrame)
{
    const Clip gloomy = opening("gloomy", 0.1);
    const Clip idle = opening("idle", 0.1);
    const QImage dark = frames(gloomy).at(0);
    const QImage bright = frames(idle).at(0);
    const QRect pet = petRect(gloomy);
    // Both clips show the same sprite awake on the same canvas, so the rectangle of one serves for
    // both.
    EXPECT_LT(centre(dark, pet).lightness(), centre(bright, pet).lightness());
    keep(dark, QStringLiteral("demo-gloomy-000"));

    const Clip sleepy = opening("sleepy", 0.1);
    const QImage asleep = frames(sleepy).at(0);
    // Only the activity differs between the two clips, so whatever the sleepy frame has more of
    // above the head comes from being asleep.
    Clip awake = sleepy;
    awake.segments.front().activity = Activity::awake;
    // The sleep marks rise above the pet's head where the awake frame is empty.
    const QRect sky(pet.left(), 0, pet.width(), pet.top() - 20);
    // Samples every second pixel in both directions. The area stops 20 pixels short of the pet's
    // rectangle, which keeps the top edge of the body out of the count.
    const auto opaqueIn = [&sky](const QImage& f) {
        int n = 0;
        for (int y = sky.top(); y < sky.bottom(); y += 2)
            for (int x = sky.left(); x < sky.right(); x += 2)
                n += f.pixelColor(x, y).alpha() > 128;
        return n;
    };
    EXPECT_GT(opaqueIn(asleep), opaqueIn(frames(awake).at(0)));
    keep(asleep, QStringLiteral("demo-sleepy-000"));
}

TEST_F(ClipRendererTest, WritesNumberedFramesAndDescribesTheClip)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ClipRenderer half{0.5, ClipRenderer::standardHand(), RoundedFont::choose()};
    // 0.05 seconds make 3 frames and 0.1 seconds make 6, hence the 9 files and the ranges 0 to 2
    // and 3 to 8 below.
    Clip clip{QStringLiteral("short"), builtIn, {{Activity::awake, 0.05}, {Activity::petted, 0.1}}};
    clip.xp = true;
    testing::internal::CaptureStdout();
    const nlohmann::json member = half.render(clip, folder.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    // The time taken differs from run to run, so only the text before it and the unit after it are
    // compared.
    EXPECT_EQ(printed.rfind("demo: short 9 frames in ", 0), 0U) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 3), " s\n");

    // The numbers are padded to five digits, so the order by name is also the order of the frames.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png",
                           "frame-00005.png", "frame-00006.png", "frame-00007.png", "frame-00008.png"}));
    EXPECT_EQ(QImageReader(folder.filePath("frame-00008.png")).size(), QSize(200, 120));
    EXPECT_EQ(member["frames"], 9);
    EXPECT_EQ(member["species"], "cat");
    EXPECT_EQ(member["segments"], nlohmann::json::parse(R"([{"activity":"awake","from":0,"to":2},{"activity":"petted","from":3,"to":8}])"));
    // The pet is 100 points tall, which is 50 pixels at this scale.
    EXPECT_EQ(member["petRect"]["h"], 50);
}

TEST_F(ClipRendererTest, AFrameThatCannotBeWrittenIsReportedAndTheClipGoesOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // This folder is not created, and the renderer is expected not to create it either, so each
    // frame fails to write.
    const QString missing = folder.filePath(QStringLiteral("gone"));
    ClipRenderer half{0.5, ClipRenderer::standardHand(), RoundedFont::choose()};
    const Clip clip{QStringLiteral("lost"), builtIn, {{Activity::awake, 2.0 / 60}}};
    testing::internal::CaptureStdout();
    const nlohmann::json member = half.render(clip, missing);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string prefix = "demo: couldn't write " + missing.toStdString();
    // One line per lost frame, in frame order, and then the usual summary. Both it and the member
    // count the frames of the script, not the files on disk.
    EXPECT_EQ(printed.rfind(prefix + "/frame-00000.png\n" + prefix + "/frame-00001.png\ndemo: lost 2 frames in ", 0), 0U) << printed;
    EXPECT_EQ(member["frames"], 2);

    // A file already there is replaced.
    const QString path = folder.filePath(QStringLiteral("still.png"));
    // The two pictures differ in size, so the size read back at the end tells which of them is in
    // the file.
    QImage red(4, 4, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    write(red, path);
    QImage blue(6, 2, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    testing::internal::CaptureStdout();
    write(blue, path);
    // A write that succeeds prints nothing, even when it replaces a file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(QImage(path).size(), QSize(6, 2));
}

TEST_F(ClipRendererTest, TheXPStillLeavesRoomAroundTheAnimatedPetForItsBursts)
{
    const PetDrawing::Layout layout = PetDrawing::layout(builtIn.image, ClipRenderer::canvasSize, ClipRenderer::petHeight);
    const QRectF border = PetPlacement::border({0, 0}, layout.size);
    const QSizeF canvas = ClipRenderer::xpCanvas(layout.size);
    // The extra room is in points and is added to the border, not to the bare body; the still
    // below is twice this size because the shared renderer has scale 2.
    EXPECT_DOUBLE_EQ(canvas.width(), border.width() + 88);
    EXPECT_DOUBLE_EQ(canvas.height(), border.height() + 58);

    const QImage still = renderer.xpStill(builtIn);
    keep(still, QStringLiteral("xp-bursts"));
    EXPECT_EQ(still.size(), (canvas * 2).toSize());
    EXPECT_EQ(still.pixelColor(1, 1).alpha(), 0);
    // The oldest burst has risen above the pet's head: something is drawn in the top rows.
    bool drawnAbove = false;
    // Looks through the top quarter only and leaves both loops at the first pixel that is not
    // fully transparent.
    for (int y = 0; y < still.height() / 4 && !drawnAbove; ++y)
        for (int x = 0; x < still.width() && !drawnAbove; ++x)
            drawnAbove = still.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(drawnAbove);
}
