#include "App/Drawing/PetView.h"

#include "Kit/Sensor/LightSensor.h"
#include "tests/App/Panel/PetPanelFixture.h"
#include "tests/Renders.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PetViewTest : public testing::Test, protected PetPanelFixture {
protected:
    PetViewTest() { make(); }
    // A petted pet with hearts rising, as the tick leaves it.
    void pet()
    {
        model->start();
        model->sensor().onCover();
        run(1.5);
        ASSERT_EQ(model->activity(), Mood::Activity::petted);
        ASSERT_GE(model->floaters().particles.size(), 4u);
    }
    // Pink pixels of hearts, and the saturated blue and violet of the burst tints.
    static int count(const QImage& image, auto test)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y));
        return n;
    }
};

TEST_F(PetViewTest, TimelineFollowsTheDrawRateAndPausesThePanelWhileThePetIsHidden)
{
    PetView panel(services(), 100, PetView::Use::panel);
    PetView preview(services(), 84, PetView::Use::preview);
    model->updateDrawing();
    ASSERT_EQ(model->drawRate(), DrawRate::idle);
    EXPECT_TRUE(panel.isAnimating());
    EXPECT_EQ(panel.frameInterval(), 42);

    model->setWindowVisible(false);
    model->updateDrawing();
    EXPECT_FALSE(panel.isAnimating());
    EXPECT_TRUE(preview.isAnimating());

    defaults.setBoolean(Preferences::stillKey, true);
    model->updateDrawing();
    ASSERT_EQ(model->drawRate(), DrawRate::stopped);
    EXPECT_FALSE(preview.isAnimating());
}

TEST_F(PetViewTest, APreviewShowsTheModelsHeartsButNoBursts)
{
    pet();
    const double now = clock.now().seconds;
    XPBursts bursts;
    for (int i = 0; i < 6; ++i)
        bursts.add(3, now - 0.5);
    model->setXPBursts(bursts);

    PetView preview(services(), 100, PetView::Use::preview);
    PetView panel(services(), 100, PetView::Use::panel);
    preview.resize(300, 220);
    panel.resize(300, 220);
    const QImage previewed = preview.render(2);
    const QImage paneled = panel.render(2);
    keepRender(previewed, QStringLiteral("pet-view-preview"));
    keepRender(paneled, QStringLiteral("pet-view-panel"));

    const auto pink = [](const QColor& c) { return c.alpha() > 200 && c.red() > 230 && c.green() < 90 && c.blue() > 60; };
    EXPECT_GT(count(previewed, pink), 20);
    // Every burst tint: some saturated colour far from the cat's orange.
    const auto tinted = [](const QColor& c) { return c.alpha() > 200 && c.saturation() > 90 && (c.hue() > 90 && c.hue() < 300); };
    EXPECT_EQ(count(previewed, tinted), 0);
    EXPECT_GT(count(paneled, tinted), 50);
}

TEST_F(PetViewTest, PaintingChangesNothingSoEveryViewShowsTheSameHearts)
{
    pet();
    PetView panel(services(), 100, PetView::Use::panel);
    PetView preview(services(), 84, PetView::Use::preview);
    panel.resize(300, 220);
    preview.resize(300, 220);
    // A heart is due by now, and the oldest one is gone; only the next tick may change either.
    clock.advance(0.5);
    const Floaters before = model->floaters();
    const QImage first = panel.render(2);
    static_cast<void>(preview.render(2));
    EXPECT_EQ(model->floaters(), before);
    EXPECT_EQ(panel.render(2), first);
}

// The timeline steps at the draw rate, but with the clock standing still nothing differs from
// the frame painted last; every step after a visible move paints, and only around the pet.
TEST_F(PetViewTest, TheTimelinePaintsOnlyFramesThatDifferAndOnlyWhereTheyDo)
{
    model->updateDrawing();
    ASSERT_EQ(model->drawRate(), DrawRate::idle);
    PetView panel(services(), 100, PetView::Use::panel);
    panel.resize(300, 220);
    QRegion painted;
    struct Paints : QObject {
        QRegion& region;
        explicit Paints(QRegion& region) : region(region) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region = static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } paints(painted);
    panel.installEventFilter(&paints);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.paintedFrames() > 0; }, 2000));
    QTest::qWait(10 * panel.frameInterval());
    const int still = panel.paintedFrames();
    QTest::qWait(10 * panel.frameInterval());
    EXPECT_EQ(panel.paintedFrames(), still) << "a pet that does not move paints no new frame";
    EXPECT_TRUE(panel.isAnimating());

    for (int i = 1; i <= 5; ++i) {
        clock.advance(0.7);   // the breathing and the sway move the pet by pixels
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.paintedFrames() == still + i; }, 2000)) << i;
        const QRect bounds = painted.boundingRect();
        EXPECT_LT(bounds.width() * bounds.height(), 0.6 * 300 * 220) << "only the pet's part of the panel";
        EXPECT_TRUE(bounds.contains(QRect(150 - 20, 220 - 40, 40, 30)));
    }
    QTest::qWait(5 * panel.frameInterval());
    EXPECT_EQ(panel.paintedFrames(), still + 5);
}

}   // namespace
