/*
 * Checks how a loop is cut from raw samples and how a voice plays it. Making a loop blends the
 * tail of the samples into their head, so the result is shorter by the crossfade and its end runs
 * on into its start. A voice reads from a shared loop, whose position outlives the voice, and
 * eases its own gain towards a shared target that a test can change between renders.
 */
#include "App/Sound/PurrLoop.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Each sample equals its own index, so a blended value shows which two source samples went into it
// and in what shares.
std::vector<float> ramp(std::size_t count)
{
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

}   // namespace

struct LengthCase {
    const char* name;
    std::size_t count;
    double rate;
    // Expected crossfade in samples: half a second at the rate, but at most a quarter of the
    // count. 441000 samples at 44100 give 22050, not 110250, while 3 / 4 truncates to 0, which
    // means no loop.
    std::size_t crossfade;
};
class PurrLoopLength : public testing::TestWithParam<LengthCase> {};

TEST_P(PurrLoopLength, CrossfadesAQuarterOrHalfASecond)
{
    const LengthCase& c = GetParam();
    EXPECT_EQ(PurrLoop::crossfadeLength(c.count, c.rate), c.crossfade);
    const auto loop = PurrLoop::make(std::vector<float>(c.count, 0.5f), c.rate);
    if (c.crossfade == 0) {
        EXPECT_EQ(loop, nullptr);
        return;
    }
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->samples().size(), c.count - c.crossfade);
    EXPECT_EQ(loop->rate(), c.rate);
    EXPECT_EQ(loop->position(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PurrLoopLength, testing::Values(
    LengthCase{"Short", 1000, 44100, 250},
    LengthCase{"TenSeconds", 441000, 44100, 22050},
    LengthCase{"FourSamples", 4, 44100, 1},
    LengthCase{"ThreeSamples", 3, 44100, 0},
    LengthCase{"Empty", 0, 44100, 0},
    LengthCase{"NoRate", 1000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PurrLoopTest, TheStartBlendsFromTheTailIntoTheHead)
{
    const auto loop = PurrLoop::make(ramp(1000), 44100);
    ASSERT_NE(loop, nullptr);
    // The crossfade is 250 samples, so s[i] mixes head sample i with tail sample 750 + i, the
    // head's share being i / 250. s[125] is 0.5 * 125 + 0.5 * 875 = 500.
    const auto& s = loop->samples();
    EXPECT_FLOAT_EQ(s[0], 750);                                // all tail
    EXPECT_FLOAT_EQ(s[125], 125 * 0.5f + 0.5f * 875);          // halfway
    EXPECT_FLOAT_EQ(s[249], 249 * (249 / 250.0f) + (1 - 249 / 250.0f) * 999);
    EXPECT_FLOAT_EQ(s[250], 250);                              // unblended from here
    EXPECT_FLOAT_EQ(s[749], 749);                              // runs on into s[0], the tail's 750
}

TEST(PurrVoiceTest, EasesTheGainTowardsTheTargetAndCopiesEveryChannel)
{
    auto loop = std::make_shared<PurrLoop>(std::vector<float>{0.5f, -0.5f, 1.0f}, 44100);
    auto target = std::make_shared<PurrTarget>();
    target->store(0.7f);
    PurrVoice voice(loop, target);
    std::vector<float> out(8);
    voice.render(out.data(), 4, 2);
    // The gain starts at 0 and covers a fixed share of the remaining distance per frame, not per
    // sample, so both channels of a frame carry the same value.
    float gain = 0;
    const float expected[] = {0.5f, -0.5f, 1.0f, 0.5f};   // wrapping after the last sample
    for (int i = 0; i < 4; ++i) {
        gain += (0.7f - gain) * PurrVoice::easing;
        EXPECT_FLOAT_EQ(out[2 * i], gain * expected[i]);
        EXPECT_EQ(out[2 * i + 1], out[2 * i]);
    }
    // Four frames through three samples leave the position at 4 % 3 = 1.
    EXPECT_EQ(loop->position(), 1u);
    EXPECT_FLOAT_EQ(voice.gain(), gain);
}

TEST(PurrVoiceTest, FadesOutThenPausesInPlaceAndANewVoiceStartsFromSilence)
{
    auto loop = std::make_shared<PurrLoop>(std::vector<float>(100, 1.0f), 44100);
    auto target = std::make_shared<PurrTarget>();
    target->store(0.7f);
    PurrVoice voice(loop, target);
    std::vector<float> out(44100);
    voice.render(out.data(), out.size(), 1);   // a second: the gain has reached the target
    EXPECT_NEAR(voice.gain(), 0.7f, 0.001f);

    target->store(0);
    const std::size_t fade = 26460;            // the 0.6 seconds before the engine stops
    voice.render(out.data(), fade, 1);
    EXPECT_LT(out[fade - 1], PurrVoice::silence);   // silent before the engine stops
    // By the end of this render the voice has stopped advancing the loop, so the position is read
    // after it and the next 1000 frames must leave it alone.
    voice.render(out.data(), 1000, 1);
    const std::size_t paused = loop->position();
    voice.render(out.data(), 1000, 1);
    EXPECT_EQ(loop->position(), paused);
    EXPECT_EQ(out[999], 0.0f);

    // A volume of 0 keeps the voice running, silent.
    PurrVoice next(loop, target);
    next.render(out.data(), 10, 1);
    EXPECT_EQ(out[9], 0.0f);
    target->store(0.5f);
    next.render(out.data(), 1, 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f * PurrVoice::easing);    // from silence, where the loop paused
    // Only the frame with a target above 0 moves the loop. Had the ten silent ones counted, this
    // would be paused + 11. The modulo covers a pause at the last sample, 99.
    EXPECT_EQ(loop->position(), (paused + 1) % 100);
}
