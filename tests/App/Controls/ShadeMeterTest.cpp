/*
 * Checks the light meter in two layers. The table drives a reading alone, from its numbers to the
 * blocked share and the spoken and help texts. The view tests then draw the meter and look for the
 * fill's end and the mark by colour, taking the expected end from the same blockedShare and
 * fillWidth the texts and table pin down. The last test follows the fill over time after a reading
 * changes.
 */
#include "App/Controls/ShadeMeter.h"
#include "tests/App/Controls/Stage.h"
#include "tests/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A reading is written as the light now, the room's light, and whether it is too dark to tell. The
// share is the expected blocked part, from 0 to 1.
struct MeterCase {
    const char* name;
    ShadeMeter::Reading reading;
    double share;
    const char* value;
    std::string help;   // empty where the case is about the numbers only
};
class ShadeMeterTexts : public testing::TestWithParam<MeterCase> {};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr const char* dark = "Too dark to feel a hand; the dark counts as petting";
// Joined after the light now, hence the leading semicolon. Under 20% of the light left is the same
// limit as the 80 percent blocked in the spoken value.
constexpr const char* at977 = "; the room is about 977 lux. Petting starts under 20% of the room's light.";

}   // namespace

TEST_P(ShadeMeterTexts, FillTheBlockedShareAndSayIt)
{
    const MeterCase& c = GetParam();
    EXPECT_NEAR(c.reading.blockedShare(), c.share, 1e-4);
    EXPECT_EQ(c.reading.accessibleValue().toStdString(), c.value);
    if (!c.help.empty()) {
        EXPECT_EQ(c.reading.helpText().toStdString(), c.help);
    }
}

// The share is 1 - now / room, held between 0 and 1: 1200 of 977 would be negative and gives 0, -5
// would pass 1 and gives 1. Texts cut fractions off: 480 of 977 blocks 50.87 percent and reads 50,
// and 3.9 lux reads 3. Dark outranks the rest, giving 1 even when the room is still 0, while an
// unlearned room or a light that is not a number gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeMeterTexts,
    testing::Values(
        MeterCase{"HalfBlocked", {480, 977, false}, 1 - 480.0 / 977, "50 percent. Petting starts at 80 percent.", "Light now 480 lux" + std::string(at977)},
        MeterCase{"PastTheMark", {110, 977, false}, 1 - 110.0 / 977, "88 percent. Petting starts at 80 percent.", "Light now 110 lux" + std::string(at977)},
        MeterCase{"BarelyBlocked", {946, 977, false}, 1 - 946.0 / 977, "3 percent. Petting starts at 80 percent.", {}},
        MeterCase{"BrighterThanTheRoom", {1200, 977, false}, 0, "0 percent. Petting starts at 80 percent.", {}},
        MeterCase{"FullyCovered", {0, 977, false}, 1, "100 percent. Petting starts at 80 percent.", {}},
        MeterCase{"NegativeLuxIsPastFull", {-5, 977, false}, 1, "100 percent. Petting starts at 80 percent.", {}},
        MeterCase{"RoomNotLearned", {35, 0, false}, 0, "Learning the room's light",
                  "Light now 35 lux; the room is about 0 lux. Petting starts under 20% of the room's light."},
        MeterCase{"NotANumber", {notANumber, 977, false}, 0, "0 percent. Petting starts at 80 percent.", {}},
        MeterCase{"Dark", {3.9, 977, true}, 1, dark,
                  "Light now 3 lux: too dark to feel a hand, so the dark counts as petting until a light comes on."},
        MeterCase{"DarkBeforeTheRoom", {3.9, 0, true}, 1, dark, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShadeMeterView, StaysAtMostItsWidthWithTheFillAndTheMarkInPlace)
{
    Theme theme;
    theme.setAppearance(Theme::Appearance::light);
    struct Shot {
        ShadeMeter::Reading reading;
        const char* name;
    };
    for (const auto& [reading, name] : {Shot{{480, 977, false}, "meter-half"}, Shot{{946, 977, false}, "meter-low"},
                                        Shot{{35, 0, false}, "meter-learning"}, Shot{{3.9, 977, true}, "meter-dark"}}) {
        ShadeMeter meter(theme, reading);
        const QImage image = renderOnStage(theme, meter, 400, QString::fromLatin1(name));
        // Stops the test on failure, since the pixel positions below assume this width.
        ASSERT_EQ(meter.width(), ShadeMeter::maxWidth) << name;
        EXPECT_EQ(meter.height(), ShadeMeter::meterHeight);
        EXPECT_EQ(meter.toolTip(), reading.helpText());
        EXPECT_EQ(meter.accessibleName(), QStringLiteral("Light blocked by your hand"));
        const double fill = ShadeMeter::fillWidth(ShadeMeter::maxWidth, reading.blockedShare());
        const double y = ShadeMeter::meterHeight - ShadeMeter::centreLift;
        // The half reading ends at about 132, so 129 must be mint. The cap at 250 keeps a full
        // fill's sample away from the round end. The learning case has share 0 and still expects
        // mint, so a stub of fill must remain.
        EXPECT_TRUE(near(pixelOf(image, {std::min(fill, 250.0) - 3, y}), theme.colour(Theme::mint), 12)) << name;
        // Leaves out the full meter, which has no empty track to the right of its fill.
        if (fill < 200) {
            EXPECT_TRUE(near(pixelOf(image, {fill + 3, y}), theme.colour(Theme::line), 12)) << name;
        }
        // The mark, half-strength ink, at 80 % of 260.
        const QColor mark = pixelOf(image, {208, y - 6});
        EXPECT_TRUE(near(mark, blend(theme.colour(Theme::ink), theme.colour(Theme::paper), 0.5), 14)) << name;
    }
    // A share of 0.0317 makes 8.25 of 260, so the least fill must not widen a share this small.
    EXPECT_DOUBLE_EQ(ShadeMeter::fillWidth(260, 1 - 946.0 / 977), 260 * (1 - 946.0 / 977));
    EXPECT_GT(ShadeMeter::fillWidth(260, 1 - 946.0 / 977), 8.2);
}

TEST(ShadeMeterView, EasesTheFillWhenTheShareChanges)
{
    Theme theme;
    // 900 of 1000 blocks a tenth, a fill of 26 pixels.
    ShadeMeter meter(theme, {900, 1000, false});
    meter.resize(ShadeMeter::maxWidth, ShadeMeter::meterHeight);
    meter.show();
    // Walks right along one row while the pixels are mint. The mark at 208 ends the walk, so a
    // full fill is seen as reaching about 200, not 260.
    const auto fillEnd = [&] {
        const QImage image = meter.grab().toImage();
        int x = 2;
        while (x < image.width() && near(QColor(image.pixel(x, 15)), theme.colour(Theme::mint), 12))
            ++x;
        return x;
    };
    const int before = fillEnd();
    meter.setReading({900, 1000, true});   // dark: the share goes to 1, eased
    // Read straight after the change, while the fill has barely moved; a jump to the end would
    // show here.
    EXPECT_LT(fillEnd(), 100);
    ASSERT_TRUE(waitUntil([&] { return fillEnd() >= 200; }, 1000));   // up to the mark, which interrupts the fill
    EXPECT_LT(before, 30);
    EXPECT_EQ(meter.accessibleDescription().toStdString(), dark);
}
