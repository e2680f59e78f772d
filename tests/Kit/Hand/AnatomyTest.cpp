/*
 * Checks the way from a measured hand to its drawn shape. A measured profile is turned into
 * drawing proportions, which pull it towards a natural hand; Anatomy then lays out finger tubes
 * and palm outlines for a given curl, and Frame picks the scale and width of a picture that holds
 * them. The tests compare hands with each other, such as left with right or open with curled, more
 * than with fixed coordinates.
 */
#include "Kit/Hand/Anatomy.h"

#include "Kit/Hand/Frame.h"
#include "Kit/Hand/HandPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The order matters: the measurement is clamped first, and the proportions are worked out from the
// result. The anatomy and frame tests get their hands this way.
HandProfile drawing(const HandProfile& measured)
{
    return HandPainter::proportions(measured.clamped());
}

void expectFingerNear(const HandProfile::Finger& a, const HandProfile::Finger& b)
{
    EXPECT_NEAR(a.knuckle, b.knuckle, 1e-12);
    EXPECT_NEAR(a.width, b.width, 1e-12);
    // An ASSERT, because the loop below indexes both lists and would read past the shorter one. It
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.phalanges.size(), b.phalanges.size());
    for (std::size_t k = 0; k < a.phalanges.size(); ++k)
        EXPECT_NEAR(a.phalanges[k], b.phalanges[k], 1e-12);
}

}   // namespace

TEST(ProportionsTest, TheStandardHandDrawsTheNaturalOne)
{
    HandProfile s = HandProfile::standard();
    s.side = HandProfile::Side::right;
    // A palm length unlike the standard shows that it is carried over as it is, along with side,
    // skin and shadow, while the other measures come from the natural hand.
    s.palmLength = 300;
    const HandProfile q = HandPainter::proportions(s);
    const HandProfile& n = HandPainter::natural();
    EXPECT_EQ(q.side, s.side);
    EXPECT_EQ(q.skin, s.skin);
    EXPECT_EQ(q.shadow, s.shadow);
    EXPECT_EQ(q.palmLength, 300);
    EXPECT_NEAR(q.palmWidth, n.palmWidth, 1e-12);
    for (std::size_t j = 0; j < 4; ++j)
        expectFingerNear(q.fingers()[j], n.fingers()[j]);
    EXPECT_NEAR(q.thumb.along, n.thumb.along, 1e-12);
    EXPECT_NEAR(q.thumb.out, n.thumb.out, 1e-12);
    EXPECT_NEAR(q.thumb.angle, n.thumb.angle, 1e-12);
    EXPECT_NEAR(q.thumb.width, n.thumb.width, 1e-12);
    EXPECT_NEAR(q.thumb.length(), n.thumb.length(), 1e-12);
}

TEST(ProportionsTest, MeasuredDifferencesAreDampedAndBounded)
{
    HandProfile p = HandProfile::standard();
    for (HandProfile::Finger* f : {&p.index, &p.middle, &p.ring, &p.little})
        for (double& v : f->phalanges)
            v *= 2;
    // Of the 30 added to the measured angle, 6 arrive in the drawing, as checked at the end.
    p.thumb.angle += 30;
    const HandProfile q = HandPainter::proportions(p);
    const HandProfile& n = HandPainter::natural();
    // 2^0.3 is above the bound: every finger grows by exactly 7 %, none relative to the others.
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(q.fingers()[j].length(), 1.07 * n.fingers()[j].length(), 1e-12);
    EXPECT_NEAR(q.thumb.angle, n.thumb.angle + 6, 1e-12);
}

TEST(ProportionsTest, ADegenerateMeasurementDrawsTheNaturalHand)
{
    HandProfile p = HandProfile::standard();
    p.index.phalanges = {0, 0, 0};
    p.palmWidth = 0;
    p.thumb.out = std::numeric_limits<double>::quiet_NaN();
    // Called without clamped(), so the zeros and the NaN really reach the proportions. A ratio
    // built from them would be zero or NaN and spread to the drawn sizes, which must stay finite
    // and, for the palm width and phalanges, positive.
    const HandProfile q = HandPainter::proportions(p);
    EXPECT_TRUE(std::isfinite(q.palmWidth) && q.palmWidth > 0);
    EXPECT_TRUE(std::isfinite(q.thumb.out));
    for (const double v : q.index.phalanges)
        EXPECT_TRUE(std::isfinite(v) && v > 0);
}

TEST(AnatomyTest, CurlIsLimitedAndANaNCurlIsOpen)
{
    const HandProfile q = drawing(HandProfile::standard());
    const Anatomy open(q, 0);
    EXPECT_EQ(Anatomy(q, -1), open);
    // NaN compares false with any number, so a plain range check can let it through. It would also
    // make this comparison fail, as NaN is not equal to itself.
    EXPECT_EQ(Anatomy(q, std::numeric_limits<double>::quiet_NaN()), open);
    EXPECT_EQ(Anatomy(q, 5), Anatomy(q, 1));
    EXPECT_EQ(Anatomy(q, 5).curl, 1);
    EXPECT_GT(open.bottom(), Anatomy(q, 1).bottom());   // curling shortens the reach
}

TEST(AnatomyTest, HasFiveTubesAndPalmOutlinesWithAndWithoutWebs)
{
    const Anatomy a(drawing(HandProfile::standard()), 0.3);
    // Tubes 0 to 3 are the fingers from index to little and 4 is the thumb. The ASSERT guards the
    // indexing below.
    ASSERT_EQ(a.tubes.size(), 5u);
    EXPECT_TRUE(a.tubes[4].isThumb);
    // The point counts are fixed, so a change to how either outline is built has to be matched
    // here.
    EXPECT_EQ(a.palm.size(), 26u);
    EXPECT_EQ(a.body.size(), 17u);
    EXPECT_EQ(a.palm.front().y(), -1.2);
    EXPECT_EQ(a.body.back().y(), -1.2);
    // A right hand: the index finger and the thumb to the right of the middle finger.
    EXPECT_GT(a.tubes[0].joints[0].x(), 0);
    EXPECT_EQ(a.tubes[1].joints[0].x(), 0);
    EXPECT_GT(a.tubes[4].joints[0].x(), a.tubes[0].joints[0].x());
}

TEST(AnatomyTest, ALeftHandIsTheMirrorImage)
{
    HandProfile left = HandProfile::standard();
    left.side = HandProfile::Side::left;
    // Copied from the left hand, so that the two differ in their side and nothing else.
    HandProfile right = left;
    right.side = HandProfile::Side::right;
    const Anatomy l(drawing(left), 0.6);
    const Anatomy r(drawing(right), 0.6);
    EXPECT_EQ(l.mirror, -1);
    // Mirrored means that x changes its sign and y stays, point by point in the same order.
    const auto expectMirrored = [](const std::vector<QPointF>& a, const std::vector<QPointF>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x(), -b[i].x(), 1e-12);
            EXPECT_NEAR(a[i].y(), b[i].y(), 1e-12);
        }
    };
    expectMirrored(l.palm, r.palm);
    expectMirrored(l.body, r.body);
    for (std::size_t i = 0; i < 5; ++i) {
        expectMirrored(l.tubes[i].joints, r.tubes[i].joints);
        // The sides swap: a left hand's left side mirrors a right hand's right side.
        for (const double s : {-0.03, 0.2, 0.5, 0.8})
            expectMirrored({l.tubes[i].left(s)}, {r.tubes[i].right(s)});
        EXPECT_EQ(l.tubes[i].outline(0.02).size(), r.tubes[i].outline(0.02).size());
    }
}

TEST(FrameTest, ScalesWithTheHeightAndFitsBothCurls)
{
    const HandProfile q = drawing(HandProfile::standard());
    const Frame small(q, 512);
    const Frame large(q, 1024);
    EXPECT_EQ(small.height, 512);
    // Two rows of the height are set aside before scaling: 1024 - 2 over 512 - 2 is about 2.004,
    // so twice the height gives slightly more than twice the scale.
    EXPECT_NEAR(large.scale / small.scale, 1022.0 / 510.0, 1e-12);
    EXPECT_NEAR(large.width - 4, (small.width - 4) * 1022.0 / 510.0, 2.5);
    EXPECT_GT(small.width, 100);
    EXPECT_LT(small.width, 512);
    // The reach fits in the picture with two rows to spare.
    const double reach = std::max(Anatomy(q, 0).bottom(), Anatomy(q, 1).bottom());
    // The scale comes from the longer reach of the two curls plus a margin of 0.36, which fills
    // exactly 512 - 2 = 510 rows. One frame therefore fits the hand both open and fully curled.
    EXPECT_NEAR((reach + 0.36) * small.scale, 510, 1e-9);
}
