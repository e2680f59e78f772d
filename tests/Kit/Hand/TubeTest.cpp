/*
 * Checks the geometry of a tube laid along a chain of joints: where the joints fall, how the
 * radius runs along it, the outline made from it and the lookup from a point back to the tube.
 * Places along the tube are arc lengths that start at 0 at the base and may go below 0 or past
 * lastArc(). The straight finger gives results that can be worked out by hand; the bent one mostly
 * serves to compare the tube's own methods with each other.
 */
#include "Kit/Hand/Tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const HandProfile::Finger finger{1.0, {0.4, 0.3, 0.25}, 0.2};

Tube straight()
{
    return Tube(finger, QPointF(0, 1), 0, 0, {0, 0, 0}, 1);
}

Tube bent()
{
    return Tube(finger, QPointF(0.1, 1), 6, -3, {8, 15, 9}, 1);
}

void expectPoint(QPointF actual, QPointF expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

}   // namespace

TEST(TubeTest, AStraightFingerRunsDownFromItsBaseLessItsCap)
{
    // From the base at y = 1 the lengths add up to 1.4, 1.7 and 1.95, and the last joint stops
    // short by the cap, 0.44 * 0.2 = 0.088, at 1.862.
    const Tube t = straight();
    const double cap = 0.44 * 0.2;
    EXPECT_DOUBLE_EQ(t.cap, cap);
    ASSERT_EQ(t.joints.size(), 4u);
    expectPoint(t.joints[1], {0, 1.4});
    expectPoint(t.joints[2], {0, 1.7});
    expectPoint(t.joints[3], {0, 1.95 - cap});
    EXPECT_NEAR(t.phalanges[2], 0.25, 1e-12);   // the drawn last segment includes the cap
    EXPECT_EQ(t.pitch, (std::vector<double>{0, 0, 0}));
    expectPoint(t.direction(0.5), {0, 1});
    expectPoint(t.centre(-0.1), {0, 0.9});   // the end segments extend straight
    EXPECT_EQ(t.slope(0.3), 0);
}

TEST(TubeTest, FlexAccumulatesButNeverForeshortensBeyondEightyDegrees)
{
    // Flexes of 50, 50, 50 give pitches of 50, 80, 80 instead of 50, 100, 150. The cap is not
    // foreshortened, so it is added after the cosine.
    const Tube t(finger, QPointF(0, 1), 0, 0, {50, 50, 50}, 1);
    EXPECT_NEAR(t.phalanges[0], 0.4 * std::cos(50 * M_PI / 180), 1e-12);
    EXPECT_NEAR(t.phalanges[1], 0.3 * std::cos(80 * M_PI / 180), 1e-12);
    EXPECT_NEAR(t.phalanges[2], (0.25 - t.cap) * std::cos(80 * M_PI / 180) + t.cap, 1e-12);
    EXPECT_NEAR(t.pitch[2], std::sin(80 * M_PI / 180), 1e-12);
    EXPECT_LT(t.slope(t.arc[2] + 0.05), t.slope(0.01));   // tilted further away, steeper shading
}

TEST(TubeTest, AMirroredTubeIsTheReflection)
{
    const Tube right = bent();
    const Tube left(finger, QPointF(-0.1, 1), 6, -3, {8, 15, 9}, -1);
    for (std::size_t i = 0; i < right.joints.size(); ++i)
        expectPoint(left.joints[i], {-right.joints[i].x(), right.joints[i].y()});
}

TEST(TubeTest, RadiusIsContinuousAtEveryKnotAndFlatBeyondTheEnds)
{
    for (const Tube& t : {bent(), Tube(HandProfile::Thumb{0.25, 0.44, 27, {0.48, 0.44, 0.37}, 0.25}, {}, 0.5, 1)}) {
        for (const Tube::Knot& k : t.knots) {
            // A jump at a knot would show on one of its two sides; 1e-7 leaves room for a radius
            // that merely slopes across the 1e-9 offset.
            EXPECT_NEAR(t.radius(k.s - 1e-9), k.r, 1e-7);
            EXPECT_NEAR(t.radius(k.s + 1e-9), k.r, 1e-7);
        }
        EXPECT_EQ(t.radius(-5), t.knots.front().r);
        EXPECT_EQ(t.radius(50), t.knots.back().r);
    }
}

TEST(TubeTest, OutlineIsClosedFromTheLeftSideRoundTheTip)
{
    const Tube t = bent();
    const double step = 0.02;
    const std::vector<QPointF> outline = t.outline(step);
    std::size_t sides = 0;
    // Counts the samples of one side, which start at -0.04. The outline holds that many on the
    // left, 11 over the tip, as many back down the right, then 7 more.
    while (-0.04 + sides * step < t.lastArc())
        ++sides;
    ASSERT_EQ(outline.size(), 2 * sides + 11 + 7);
    expectPoint(outline.front(), t.left(-0.04));
    // The middle point of the tip cap lies cap beyond the last joint along the last direction.
    expectPoint(outline[sides + 5], t.joints.back() + t.direction(t.lastArc()) * t.cap);
    expectPoint(outline[sides + 11], t.right(-0.04 + (sides - 1) * step));
    EXPECT_NE(outline.back(), outline.front());
}

TEST(TubeTest, OutlineWithAStepThatCannotAdvanceHasNoPoints)
{
    // 1e-300 is positive, yet -0.04 + 1e-300 rounds back to -0.04, so testing for step > 0 alone
    // would not be enough.
    for (const double step : {0.0, -0.02, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e-300})
        EXPECT_TRUE(bent().outline(step).empty()) << step;
    // A step longer than the tube still samples each side once, at -0.04.
    EXPECT_EQ(bent().outline(10).size(), 2u + 11 + 7);
}

TEST(TubeTest, LocateMeasuresTheEdgeInRadii)
{
    const Tube t = bent();
    const double s = 0.5;
    EXPECT_NEAR(t.locate(t.centre(s)).e, 0, 1e-9);
    EXPECT_NEAR(t.locate(t.right(s)).e, 1, 1e-3);
    // q carries the side, -1 at the left edge and 1 at the right, while e has no sign.
    EXPECT_NEAR(t.locate(t.right(s)).q, 1, 1e-3);
    EXPECT_NEAR(t.locate(t.left(s)).q, -1, 1e-3);
    EXPECT_NEAR(t.locate(t.left(s)).s, s, 1e-3);
    const Tube::Hit tip = t.locate(t.joints.back() + t.direction(t.lastArc()) * t.cap);
    EXPECT_NEAR(tip.e, 1, 1e-9);
    EXPECT_GT(tip.s, t.lastArc());
}

TEST(TubeTest, AFingerIsOpenTowardsThePalmAndTheThumbClosed)
{
    const Tube f = straight();
    // The point lies 0.2 behind the base, but that distance adds nothing to e: only the sideways
    // offset counts.
    const Tube::Hit behind = f.locate(QPointF(0.05, 0.8));
    EXPECT_LT(behind.s, 0);
    EXPECT_DOUBLE_EQ(behind.e, std::abs(behind.q));

    const Tube thumb(HandProfile::Thumb{0.25, 0.44, 27, {0.48, 0.44, 0.37}, 0.25}, QPointF(0.4, 0.25), 0, 1);
    const QPointF back = thumb.joints[0] - thumb.direction(0) * 0.1;
    const Tube::Hit hit = thumb.locate(back);
    EXPECT_LT(hit.s, 0);
    EXPECT_GT(hit.e, std::abs(hit.q) + 0.1);
}
