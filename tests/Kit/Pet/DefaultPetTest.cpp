#include "Kit/Pet/DefaultPet.h"

#include "Kit/Pet/PetCutout.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultPet, IsTheCatDedur)
{
    EXPECT_EQ(DefaultPet::name, "Dedur");
    EXPECT_EQ(DefaultPet::species, Species::cat);
}

TEST(DefaultPet, IsCroppedToTheCatAtEverySize)
{
    for (const int size : {24, 100, 333, 1024}) {
        SCOPED_TRACE(size);
        const std::optional<QImage> cat = DefaultPet::image(size);
        ASSERT_TRUE(cat);
        EXPECT_LT(cat->width(), size);
        EXPECT_LT(cat->height(), size);
        EXPECT_NE(cat->width(), cat->height());
        EXPECT_EQ(PetCutout::opaqueBounds(*cat, 8), QRect(QPoint(0, 0), cat->size()));
        // From the left whiskers' ends to the tail, and from the ear tips to the paws.
        EXPECT_NEAR(cat->width(), 0.785 * size, 0.01 * size + 2);
        EXPECT_NEAR(cat->height(), 0.93 * size, 0.01 * size + 2);
    }
    EXPECT_EQ(DefaultPet::image(0), std::nullopt);
    EXPECT_EQ(DefaultPet::image(-5), std::nullopt);
}

TEST(DefaultPet, DrawsTheDesignBoxOneUnitPerPixelAtSize100)
{
    // Crop to opaque pixels at size 100, with y upwards in the design: x from 15.5 to 94, y from 1 to 94.
    const std::optional<QImage> cat = DefaultPet::image(100);
    ASSERT_TRUE(cat);
    const int left = 15;
    const int top = 100 - 94;
    EXPECT_NEAR(cat->width(), 94 - 15.5, 1.5);
    EXPECT_NEAR(cat->height(), 94 - 1, 1.5);
    auto at = [&](double x, double y) { return cat->pixelColor(int(x) - left, int(100 - y) - top); };
    const QColor belly = at(50, 19);
    EXPECT_NEAR(belly.redF(), 1.0, 0.02);
    EXPECT_NEAR(belly.greenF(), 0.90, 0.02);
    const QColor body = at(27, 27);   // beside the belly
    EXPECT_NEAR(body.redF(), 0.95, 0.02);
    EXPECT_NEAR(body.greenF(), 0.62, 0.02);
    EXPECT_EQ(at(50, 90).alpha(), 0);   // above the head, between the ears
    EXPECT_EQ(at(27, 93).alpha(), 255);   // just under the left ear's tip
}

TEST(DefaultPet, SameSizeSamePixels)
{
    EXPECT_EQ(*DefaultPet::image(180), *DefaultPet::image(180));
}

}   // namespace
