/*
 * Checks the bitmaps that Sprites makes for text and symbols, and the rounded font they are drawn
 * with. The text and symbol tests ask a fresh Sprites for images, then judge them by size, by
 * single pixels and by cache key, so no reference pictures are needed. Images are drawn at 3
 * pixels a point, which is why sizes given in points turn up multiplied by three. The font and
 * emoji tests depend on fonts installed on the machine, and their failure messages name the
 * package to install.
 */
#include "App/Drawing/Sprites.h"

#include "App/Look/RoundedFont.h"
#include "tests/Renders.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Its red part is 201, far from both white and black, so a match within the tolerance cannot be
// confused with the outline or the shadow.
const QColor berry(0xC9, 0x3D, 0x5A);

// Gives each calling test its own cache, so the counts in cachedCount() start at zero and do not
// depend on test order.
Sprites sprites()
{
    return Sprites(RoundedFont::choose());
}

// Whether some pixel of the image is opaque enough and close to the colour.
bool holds(const QImage& image, const QColor& color, int tolerance = 24)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixel() returns the colour with premultiplication undone, so the parts compare
            // directly with the wanted colour. The alpha limit then skips the blended edges of
            // glyphs.
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() > 250 && std::abs(c.red() - color.red()) < tolerance && std::abs(c.green() - color.green()) < tolerance
                && std::abs(c.blue() - color.blue()) < tolerance)
                return true;
        }
    return false;
}

}   // namespace

TEST(RoundedFontTest, ChoosesAnInstalledRoundedFamilyWhoseHeavyFallsToItsBold)
{
    const RoundedFont font = RoundedFont::choose();
    ASSERT_TRUE(RoundedFont::candidates().contains(font.family())) << "install fonts-quicksand: " << font.family().toStdString();
    // QFontInfo reports the font Qt really resolved, while QFont would only repeat what was asked
    // for, so a silent substitution fails here.
    EXPECT_EQ(QFontInfo(font.font(13, QFont::Normal)).family(), font.family());
    EXPECT_EQ(QFontInfo(font.font(13, QFont::Bold)).weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(font.font(13, QFont::Black)).weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(font.font(13, QFont::Normal)).pixelSize(), 13);
}

TEST(SpritesTest, ASecondRequestServesTheSameBitmap)
{
    Sprites s = sprites();
    const QImage first = s.text(QStringLiteral("z"), 14, QFont::Bold, Qt::white);
    // The colour is spelled differently but converts to the same QColor, so it has to hit the same
    // entry.
    const QImage second = s.text(QStringLiteral("z"), 14, QFont::Bold, QColor(Qt::white));
    ASSERT_FALSE(first.isNull());
    // Copies of a QImage share a cache key until one is changed, whereas a bitmap drawn anew gets
    // another key even with equal pixels. Equal keys therefore prove that nothing was redrawn.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(s.cachedCount(), 1);
    // Any difference in the key is another bitmap.
    EXPECT_NE(s.text(QStringLiteral("z"), 14.5, QFont::Bold, Qt::white).cacheKey(), first.cacheKey());
    // Black resolves to the bold face, yet the requested weight is what counts in the key, so this
    // makes a third entry.
    EXPECT_NE(s.text(QStringLiteral("z"), 14, QFont::Black, Qt::white).cacheKey(), first.cacheKey());
    EXPECT_EQ(s.cachedCount(), 3);
}

TEST(SpritesTest, AnOutlineWidensTheMarginAndDrawsAroundTheText)
{
    Sprites s = sprites();
    const QImage plain = s.text(QStringLiteral("+12"), 13, QFont::Bold, berry);
    const QImage outlined = s.text(QStringLiteral("+12"), 13, QFont::Bold, berry, QColor(Qt::white));
    keepRender(outlined, QStringLiteral("sprite-xp-outlined"));
    EXPECT_EQ(s.cachedCount(), 2);
    // Margins of 3 instead of 1 point on each side, at 3 pixels a point.
    EXPECT_EQ(outlined.width() - plain.width(), 12);
    EXPECT_EQ(outlined.height() - plain.height(), 12);
    EXPECT_TRUE(holds(outlined, berry));
    EXPECT_TRUE(holds(outlined, Qt::white));
    EXPECT_FALSE(holds(plain, Qt::white));
    // The soft shadow shows as faint black around the outline, mostly below it.
    int above = 0;
    int below = 0;
    for (int y = 0; y < outlined.height(); ++y)
        for (int x = 0; x < outlined.width(); ++x) {
            const QColor c = QColor::fromRgba(outlined.pixel(x, y));
            // Berry and white are both much brighter than a value of 40, so what passes is faint
            // and nearly black.
            if (c.alpha() > 0 && c.alpha() < 60 && c.value() < 40)
                ++(y < outlined.height() / 2 ? above : below);
        }
    EXPECT_GT(below, above);
    EXPECT_GT(above, 0);
}

TEST(SpritesTest, EmojiAreDrawnInTheirOwnColours)
{
    Sprites s = sprites();
    const QImage hand = s.text(QStringLiteral("\U0001FAF3"), 30, QFont::Normal, Qt::black);
    keepRender(hand, QStringLiteral("sprite-emoji-hand"));
    ASSERT_FALSE(hand.isNull());
    int coloured = 0;
    // The text colour asked for is black, with a red of 0, so a glyph drawn in that colour would
    // count nothing here.
    for (int y = 0; y < hand.height(); ++y)
        for (int x = 0; x < hand.width(); ++x)
            coloured += QColor::fromRgba(hand.pixel(x, y)).red() > 150;
    EXPECT_GT(coloured, hand.width() * hand.height() / 10) << "install fonts-noto-color-emoji";
}

TEST(SpritesTest, SymbolsAreDrawnInTheirBoxWithAOnePointMargin)
{
    Sprites s = sprites();
    for (const char* name : {"heart.fill", "sparkle", "pawprint.fill", "heart", "plus", "eye.fill", "waveform", "hand.draw",
                             "exclamationmark.circle.fill", "arrow.down.circle", "moon.zzz.fill"}) {
        const QImage symbol = s.symbol(QString::fromLatin1(name), 20, QFont::Normal, berry);
        keepRender(symbol, QStringLiteral("symbol-") + QString::fromLatin1(name));
        ASSERT_FALSE(symbol.isNull()) << name;
        EXPECT_GT(symbol.width(), 60) << name;
        // One point of margin is 3 pixels, so pixel (1, 1) must stay transparent whatever the
        // symbol's shape.
        EXPECT_EQ(qAlpha(symbol.pixel(1, 1)), 0) << name;   // inside the margin
    }
    const QImage heart = s.symbol(QStringLiteral("heart.fill"), 20, QFont::Normal, berry);
    // The heart's box is 1.18 by 1.02 times the size. At 20 points that gives 25.6 by 22.4 with
    // both margins, or 76.8 by 67.2 pixels, rounded up to 77 by 68.
    EXPECT_EQ(heart.size(), QSize(static_cast<int>(std::ceil((1.18 * 20 + 2) * 3)), static_cast<int>(std::ceil((1.02 * 20 + 2) * 3))));
    EXPECT_EQ(QColor::fromRgba(heart.pixel(heart.width() / 2, heart.height() / 2)), berry);
    EXPECT_EQ(s.symbol(QStringLiteral("heart.fill"), 20, QFont::Normal, berry).cacheKey(), heart.cacheKey());
}

TEST(SpritesTest, AnUnknownSymbolGivesNothingAndLeavesTheCacheAlone)
{
    Sprites s = sprites();
    EXPECT_TRUE(s.symbol(QStringLiteral("no.such.symbol"), 20, QFont::Normal, berry).isNull());
    // A failed lookup must not store a null image, or the count would be 1.
    EXPECT_EQ(s.cachedCount(), 0);
}
