/*
 * Feeds HandShutter timed samples of whether a hand is ready and compares the phase it returns
 * after each. A run of readiness leads from settling through the digits 3, 2 and 1 to fire, which
 * is reported once. The shutter keeps its state between calls and takes the time from the caller,
 * so samples must be given in order and no test has to wait.
 */
#include "Kit/Hand/HandShutter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = HandShutter::Phase::Kind;
using Phase = HandShutter::Phase;

// One call to update and the phase it must return; samples in a case build on one another.
struct Sample {
    bool ready;
    double at;
    Phase expected;
};

const Phase waiting{Kind::waiting};
const Phase settling{Kind::settling};
const Phase fire{Kind::fire};
Phase countdown(int digit)
{
    return {Kind::countdown, digit};
}

}   // namespace

TEST(HandShutter, PhaseSequences)
{
    // Counting starts 1.0 after the first ready sample and each digit lasts 1.0, so a run begun at
    // 0 fires at 4.0. Each boundary belongs to the later phase. A gap of up to 0.3 since the last
    // ready sample does not break the run, while 0.5 does, and timing then starts anew: ready
    // again at 0.6 means the digit 3 at 1.6.
    struct Case {
        const char* name;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases{
        {"steady",
         {{true, 0, settling}, {true, 0.999, settling}, {true, 1.0, countdown(3)}, {true, 1.999, countdown(3)},
          {true, 2.0, countdown(2)}, {true, 3.0, countdown(1)}, {true, 3.999, countdown(1)}, {true, 4.0, fire},
          {true, 4.1, waiting}, {false, 4.2, waiting}}},
        {"a late first sample", {{true, 0, settling}, {true, 6, fire}}},
        {"never ready", {{false, 0, waiting}, {false, 5, waiting}}},
        {"a lapse within the grace", {{true, 0, settling}, {false, 0.2, settling}, {true, 0.4, settling},
                                      {true, 1.0, countdown(3)}, {false, 1.2, countdown(3)}, {true, 1.4, countdown(3)}}},
        {"a lapse of exactly the grace", {{true, 0, settling}, {false, 0.3, settling}}},
        {"a lapse beyond the grace", {{true, 0, settling}, {false, 0.5, waiting}, {true, 0.6, settling},
                                      {true, 1.6, countdown(3)}}},
        {"fired within the grace", {{true, 0, settling}, {true, 3.9, countdown(1)}, {false, 4.1, fire},
                                    {true, 4.2, waiting}}},
    };
    for (const auto& c : cases) {
        // A new shutter for each case, because a fired one would answer waiting from then on.
        HandShutter shutter;
        for (const auto& s : c.samples) {
            const Phase phase = shutter.update(s.ready, s.at);
            EXPECT_EQ(phase.kind, s.expected.kind) << c.name << " at " << s.at;
            EXPECT_EQ(phase.digit, s.expected.digit) << c.name << " at " << s.at;
        }
    }
}

TEST(HandShutter, StateAndReset)
{
    HandShutter shutter;
    EXPECT_EQ(shutter, HandShutter());
    shutter.update(true, 0);
    shutter.update(false, 0.2);
    EXPECT_EQ(shutter.readySince, 0.0);   // the lapse kept the run
    EXPECT_EQ(shutter.lastReady, 0.0);
    // The last ready sample was at 0, so the gap is now 0.6 and the shutter drops the run, ending
    // up equal to a new one.
    shutter.update(false, 0.6);
    EXPECT_EQ(shutter, HandShutter());

    shutter.update(true, 1);
    shutter.reset();
    EXPECT_EQ(shutter, HandShutter());
    EXPECT_EQ(shutter.update(true, 1.5), settling);   // timing anew from 1.5
    EXPECT_EQ(shutter.update(true, 2.5), countdown(3));

    // The run began at 1.5 and needs 4.0 in all, and the digits not sampled in between are simply
    // skipped.
    EXPECT_EQ(shutter.update(true, 5.5), fire);
    EXPECT_TRUE(shutter.fired);
    // Resetting clears a run in progress but not the fact of having fired; only a new shutter can
    // fire again. The sample at 20 shows that even a long wait changes nothing.
    shutter.reset();
    EXPECT_TRUE(shutter.fired);
    EXPECT_EQ(shutter.update(true, 6), waiting);
    EXPECT_EQ(shutter.update(true, 20), waiting);
}
