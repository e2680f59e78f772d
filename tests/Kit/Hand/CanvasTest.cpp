#include "Kit/Hand/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A canvas of 20 × 10 pixels, 10 pixels a unit, whose top-left corner is the hand point (1, 2).
Canvas small()
{
    return Canvas{Anatomy(), 20, 10, 10, QPointF(1, 2)};
}

// Running float sums leave residues of 1e-8 or so where a window has passed.
int covered(const Canvas::Mask& mask)
{
    return static_cast<int>(std::count_if(mask.begin(), mask.end(), [](float v) { return v > 1e-6f; }));
}

}   // namespace

TEST(CanvasTest, FillMapsHandCoordinatesOntoPixelsWithRowZeroAtTheTop)
{
    const Canvas c = small();
    // A small diamond around the hand point (1.5, 2.3): pixel (5, 3), near the top-left corner.
    const Canvas::Mask mask = c.fill({{{1.5, 2.1}, {1.7, 2.3}, {1.5, 2.5}, {1.3, 2.3}}});
    EXPECT_FLOAT_EQ(c.sample(mask, 5, 3), 1.0f);
    EXPECT_EQ(c.sample(mask, 5, 8), 0.0f);
    EXPECT_EQ(c.sample(mask, 15, 3), 0.0f);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.sample(mask, x, 9), 0.0f) << x;
}

TEST(CanvasTest, FillOfTooFewPointsDrawsNothingAndOfEverythingCoversAll)
{
    const Canvas c = small();
    EXPECT_EQ(covered(c.fill({{{1, 2}, {3, 3}}})), 0);
    const Canvas::Mask all = c.fill({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 2}, {3, 3}}});
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float v) { return v == 1.0f; }));
}

TEST(CanvasTest, BlurRadiusIsTheRoundedSigmaAndAtLeastOne)
{
    const Canvas line{Anatomy(), 41, 1, 1, QPointF()};
    Canvas::Mask impulse(41, 0.0f);
    impulse[20] = 1;
    // Three box passes of radius r spread one pixel over 6r + 1 pixels.
    EXPECT_EQ(covered(line.blur(impulse, 0.2)), 7);
    EXPECT_EQ(covered(line.blur(impulse, 2.4)), 13);
    EXPECT_EQ(covered(line.blur(impulse, 2.5)), 19);
    EXPECT_EQ(covered(line.blur(impulse, std::numeric_limits<double>::quiet_NaN())), 7);
    EXPECT_EQ(impulse[20], 1.0f);   // the input stays as it was
}

TEST(CanvasTest, BlurOfAConstantIsTheConstantAndPreservesTheSum)
{
    const Canvas c = small();
    const Canvas::Mask constant = c.blur(Canvas::Mask(200, 0.4f), 3);
    for (const float v : constant)
        EXPECT_NEAR(v, 0.4f, 1e-6);
    Canvas::Mask dot(200, 0.0f);
    dot[5 * 20 + 10] = 1;
    const Canvas::Mask spread = c.blur(dot, 1);
    double sum = 0;
    for (const float v : spread)
        sum += v;
    EXPECT_NEAR(sum, 1, 1e-5);
    EXPECT_GT(c.sample(spread, 10, 5), c.sample(spread, 12, 5));
}

TEST(CanvasTest, SampleAndNearHandClampIntoThePicture)
{
    const Canvas c = small();
    Canvas::Mask mask(200, 0.0f);
    mask[9 * 20 + 0] = 0.7f;   // bottom-left
    EXPECT_EQ(c.sample(mask, -5, 13), 0.7f);
    mask[4 * 20 + 7] = 1;
    EXPECT_TRUE(c.nearHand(mask, 5, 4));    // two steps to the right
    EXPECT_FALSE(c.nearHand(mask, 6, 4));   // one step does not count
    EXPECT_TRUE(c.nearHand(mask, 7, 6));    // two steps down
    EXPECT_TRUE(c.nearHand(mask, 1, 9));    // the clamped left neighbour is the bottom-left pixel
}

TEST(CanvasTest, OnlyAHigherFingerTowardsTheLightCastsAShadow)
{
    const Canvas c{Anatomy(), 30, 30, 100, QPointF()};
    const Canvas::Mask alpha(900, 1.0f);
    Canvas::Mask heights(900, 1.0f);
    Canvas::Owners owner(900, -1);
    const Canvas::Mask flat = c.castShadows(heights, owner, alpha);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](float v) { return v == 0; }));
    // A finger standing high in the upper-left corner.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            heights[y * 30 + x] = 20;
            owner[y * 30 + x] = 0;
        }
    const Canvas::Mask shadows = c.castShadows(heights, owner, alpha);
    EXPECT_GT(c.sample(shadows, 14, 14), 0.3f);
    EXPECT_NEAR(c.sample(shadows, 29, 29), 0.0f, 1e-6);
    EXPECT_NEAR(c.sample(shadows, 29, 2), 0.0f, 1e-6);   // to the right of it, away from the light
}
