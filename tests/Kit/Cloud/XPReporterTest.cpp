/*
 * Drives the reporter with made-up times against a scripted backend and checks what it sends, when
 * it sends it and what it shows meanwhile. A test first queues the backend's replies, then feeds
 * ticks through at() and until(), which also turn the event loop so that reports go out. The
 * reports are read back from the backend's call list, while the callbacks collect points in
 * `gained` and results in `reported`. Replies are used up in the order they were queued, so the
 * script has to be complete before the tick that triggers a report. A held reply leaves its report
 * in flight until the test releases it.
 */
#include "Kit/Cloud/XPReporter.h"

#include "Kit/Cloud/CloudError.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Op = ScriptedBackend::Op;
using Case = CloudError::Case;
using Replies = std::vector<std::vector<PettingResult>>;

namespace {

const Uuid pet = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));

// The values other than xp are fixed, so two results compare equal exactly when their xp does.
// That lets a test tell replies apart by this one number.
std::vector<PettingResult> gaining(std::int64_t xp)
{
    return {PettingResult{pet, xp, 500, 3}};
}

// The member order matters: the reporter refers to `backend` and its callback reads `pets`, so
// both are declared before it and outlive it. `pets` is read when the reporter asks, which lets a
// test change the list halfway through.
struct XPReporterTest : testing::Test {
    ScriptedBackend backend;
    std::vector<Uuid> pets{pet};
    XPReporter reporter{backend, [this] { return pets; }};
    // Time of the last tick, and the point from which until() goes on.
    double now = 0;
    std::int64_t gained = 0;
    Replies reported;

    XPReporterTest()
    {
        // Receives the points of the live estimate as they are earned, before a reply confirms
        // them. Calls with 0 points count as a failure.
        reporter.onGain = [this](std::int64_t points) {
            EXPECT_GT(points, 0);
            gained += points;
        };
        reporter.onReport = [this](const std::vector<PettingResult>& results) { reported.push_back(results); };
    }

    // One tick, then a turn of the event loop so that a report it made goes out and, when answered
    // at once, is settled.
    void at(double t, bool petted)
    {
        now = t;
        reporter.tick(petted, Date{t});
        QCoreApplication::processEvents();
    }
    // Ticks every `step` seconds after the last one, up to `t`; times are computed, not summed.
    void until(double t, bool petted, double step = 0.25)
    {
        // Kept apart because at() moves `now` with each tick. The count is rounded, as 59.9 / 0.1
        // may come out just under 599 and cutting it off would lose the last tick. A `t` at or
        // before the last tick gives no ticks at all.
        const double from = now;
        const long n = std::lround((t - from) / step);
        for (long i = 1; i <= n; ++i)
            at(from + static_cast<double>(i) * step, petted);
    }
    // The seconds of the reports in the order they were made, including those refused or still
    // held.
    [[nodiscard]] std::vector<std::int64_t> sent() const
    {
        std::vector<std::int64_t> seconds;
        for (const auto& call : backend.calls(Op::reportPetting))
            seconds.push_back(call.arguments[1].get<std::int64_t>());
        return seconds;
    }
    // Queues one reply per expected report and has to run before the ticks that cause them.
    void answerGaining(int reports, std::int64_t xp)
    {
        for (int i = 0; i < reports; ++i)
            backend.answer<Op::reportPetting>(gaining(xp));
    }
};

}   // namespace

TEST(XPReporterXP, CountsFullRateForFiveMinutesThenATenth)
{
    struct Span {
        double from, to, xp;
    };
    // The arguments are seconds into a streak, worth 1 point each up to 300 and 0.1 after that.
    // From 290 to 310 gives 10 + 10 * 0.1 = 11. Time before 0 is worth nothing, so -5 to 5 gives
    // 5, and a span that runs backwards gives 0.
    for (const Span s : {Span{290, 310, 11}, Span{400, 401, 0.1}, Span{-5, 5, 5}, Span{0, 300, 300},
                         Span{300, 310, 1}, Span{10, 5, 0}}) {
        SCOPED_TRACE(std::to_string(s.from) + " to " + std::to_string(s.to));
        EXPECT_NEAR(XPReporter::xp(s.from, s.to), s.xp, 1e-12);
    }
}

// A tick at a time, or the reporter switched off and on again.
struct Step {
    double t;
    char what;   // 'P' petted, 'N' not petted, 'R' switched off and on (t unused)
};

// Steps to play and the seconds of the reports they must cause, in order; an empty list means that
// nothing may be sent.
struct CountCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::int64_t> sent;
};

class XPReporterCounting : public XPReporterTest, public testing::WithParamInterface<CountCase> {};

TEST_P(XPReporterCounting, SendsTheWholeSecondsCounted)
{
    for (const Step& s : GetParam().steps) {
        // Off and on again with no tick in between, so the tick that follows is the first one the
        // reporter sees after the switch.
        if (s.what == 'R') {
            reporter.setIsEnabled(false);
            reporter.setIsEnabled(true);
        } else {
            at(s.t, s.what == 'P');
        }
    }
    EXPECT_EQ(sent(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, XPReporterCounting, testing::Values(
    CountCase{"TenthSecondTicksAddUp", {{0, 'P'}, {0.1, 'P'}, {0.2, 'P'}, {0.3, 'P'}, {0.4, 'P'}, {0.5, 'P'}, {0.6, 'P'},
                                        {0.7, 'P'}, {0.8, 'P'}, {0.9, 'P'}, {1.0, 'P'}, {1.1, 'N'}}, {1}},
    CountCase{"FirstTickAfterSwitchingOnOnlyRecords", {{0, 'P'}, {0.5, 'P'}, {0, 'R'}, {10, 'P'}, {10.5, 'P'}, {11, 'N'},
                                                       {30, 'N'}}, {}},
    CountCase{"LongGapCountsHalfASecond", {{0, 'P'}, {2, 'P'}, {2.5, 'P'}, {3, 'N'}}, {1}},
    CountCase{"TimeGoingBackCountsNothing", {{0, 'P'}, {0.5, 'P'}, {-5, 'P'}, {-4.5, 'P'}, {-4, 'P'}, {-3.9, 'N'}}, {1}},
    CountCase{"UnderASecondIsNeverSentAlone", {{0, 'P'}, {0.5, 'P'}, {0.9, 'P'}, {1, 'N'}, {30, 'N'}}, {}},
    CountCase{"UnderASecondWaitsForMorePetting", {{0, 'P'}, {0.5, 'P'}, {0.9, 'P'}, {1, 'N'}, {30, 'N'}, {30.1, 'P'},
                                                  {30.2, 'N'}}, {1}},
    CountCase{"TheFractionStaysForTheNextReport", {{0, 'P'}, {0.5, 'P'}, {1, 'P'}, {1.5, 'P'}, {1.6, 'N'}, {20, 'P'},
                                                   {20.1, 'N'}}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XPReporterTest, AfterTheFirstReportTheNextWaitsTenSeconds)
{
    at(0, true);
    until(3, true);
    at(3.25, false);
    EXPECT_EQ(sent(), std::vector<std::int64_t>{3});

    // The petting up to 9.25 adds 5 seconds, but the report at 3.25 blocks the next one until
    // 13.25. Quarter seconds are exact in binary, so the test can check the tick right on that
    // border and the one before it.
    until(4.25, false);
    until(9.25, true);
    until(13, false);
    EXPECT_EQ(sent(), std::vector<std::int64_t>{3});
    at(13.25, false);
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{3, 5}));
}

TEST_F(XPReporterTest, ContinuousPettingReportsEverySixtySecondsAndSlowsAfterFiveMinutes)
{
    // Five reports of 60 seconds, at 60, 120, 180, 240 and 300, and the last one of 20 seconds
    // after the stop.
    answerGaining(6, 60);
    at(0, true);
    until(59.9, true, 0.1);
    EXPECT_TRUE(sent().empty());
    at(60, true);   // exactly 60 seconds since the stretch began
    EXPECT_EQ(sent(), std::vector<std::int64_t>{60});
    until(119.9, true, 0.1);
    at(120, true);
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{60, 60}));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(reporter.latest(), gaining(60));

    until(299.9, true, 0.1);
    EXPECT_FALSE(reporter.afk());
    // Points are handed out whole: 299.9 seconds are worth 299.9 points, of which 299 have been
    // given. Likewise 309.9 seconds make 300.99 points and still show 300, while 310.1 seconds
    // make 301.01 and show 301.
    EXPECT_EQ(gained, 299);
    until(300.2, true, 0.1);
    EXPECT_TRUE(reporter.afk());
    until(309.9, true, 0.1);
    EXPECT_EQ(gained, 300);   // a tenth of a point a second now
    until(310.1, true, 0.1);
    EXPECT_EQ(gained, 301);

    // Stopping sends the rest; the streak ends once 3 seconds without petting have built up.
    until(320, true, 0.1);
    at(320.1, false);
    EXPECT_EQ(sent().back(), 20);
    // Ticks without petting have built up 2.8 seconds here and 3.2 after the next run. The checks
    // keep clear of exactly 3 because sums of tenths are not exact.
    until(322.8, false, 0.1);
    EXPECT_TRUE(reporter.afk());
    until(323.2, false, 0.1);
    EXPECT_FALSE(reporter.afk());
}

TEST_F(XPReporterTest, TheLiveEstimateShowsUntilAReplyConfirmsIt)
{
    backend.hold(Op::reportPetting);
    at(0, true);
    until(4.5, true);
    // 4.5 seconds are counted, but the estimate shows whole points. The report takes 4 seconds
    // along, and the estimate includes seconds in flight, so the number does not drop while the
    // reply is awaited.
    EXPECT_EQ(reporter.liveXP(), 4);
    at(4.75, false);
    EXPECT_EQ(reporter.liveXP(), 4);   // now in flight
    backend.release<Op::reportPetting>(gaining(4));
    EXPECT_EQ(reporter.liveXP(), 0);
    EXPECT_EQ(reported, Replies{gaining(4)});
}

TEST_F(XPReporterTest, TooSoonPutsTheSecondsAndTheStreakBack)
{
    // The four gains are used up by the reports at 60, 120, 180 and 240, which leaves the refusal
    // for the fifth.
    answerGaining(4, 60);
    backend.fail(Op::reportPetting, Case::tooSoon);
    at(0, true);
    until(275, true, 0.1);
    at(275.1, false);   // 35 seconds since the report at 240: sent at once, and refused
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{60, 60, 60, 60, 35}));
    EXPECT_EQ(reporter.liveXP(), 35);
    // The streak is 240 sent and 35 waiting again, not counted twice.
    at(275.2, false);
    // Counting the 35 seconds twice would make the streak 240 + 35 + 35 = 310, past the 300 at
    // full rate, and afk() would be true.
    EXPECT_FALSE(reporter.afk());

    // A refused report starts the ten-second wait like an accepted one: it went out at 275.1, so
    // the next is due at about 285.1.
    until(285, false, 0.1);
    EXPECT_EQ(sent().size(), 5u);
    until(285.3, false, 0.1);
    EXPECT_EQ(sent().size(), 6u);
    EXPECT_EQ(sent().back(), 35);
}

TEST_F(XPReporterTest, PutBackSecondsGoOutSixtyAtATime)
{
    // The refusal is queued first and so meets the report at 60, whose seconds go back to waiting.
    // With the 30 petted afterwards that makes 90; one report takes 60 of them and the other 30
    // follow ten seconds later.
    backend.fail(Op::reportPetting, Case::tooSoon);
    answerGaining(3, 60);
    at(0, true);
    until(60, true);
    until(90, true);
    until(90.25, false);   // 90 seconds waiting; the next report is due at once
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{60, 60}));
    until(100.25, false);
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{60, 60, 30}));
}

TEST_F(XPReporterTest, SwitchingOffDropsWhatWasCountedAndALateRefusalPutsNothingBack)
{
    // One hold for each of the two reports. They are released oldest first, so the refusal further
    // down belongs to the report of 5 seconds.
    backend.hold(Op::reportPetting);
    backend.hold(Op::reportPetting);
    at(0, true);
    until(5, true);
    at(5.25, false);
    ASSERT_EQ(sent(), std::vector<std::int64_t>{5});
    until(6, true);   // counted, never sent

    reporter.setIsEnabled(false);
    // The estimate drops to 0 at once, although the report of 5 seconds is still in flight.
    EXPECT_EQ(reporter.liveXP(), 0);
    EXPECT_FALSE(reporter.afk());
    reporter.setIsEnabled(true);

    // The next account pets for 2 seconds; its first report goes out at once.
    at(20, true);
    until(22, true);
    at(22.25, false);
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{5, 2}));
    EXPECT_EQ(reporter.liveXP(), 2);

    // Putting these 5 seconds back would credit them to the account that is signed in by now, and
    // the estimate would rise from 2 to 7.
    backend.releaseFailing(Op::reportPetting, Case::tooSoon);   // the report from before
    EXPECT_EQ(reporter.liveXP(), 2);
    backend.release<Op::reportPetting>(gaining(2));
    EXPECT_EQ(reporter.liveXP(), 0);

    // Long enough for another report to come due, so seconds put back unnoticed would show up as a
    // third entry.
    until(60, false);
    EXPECT_EQ(sent(), (std::vector<std::int64_t>{5, 2}));
}

// Switching off discards the local count, not the answer to a report already made: its results
// still reach onReport and latest().
TEST_F(XPReporterTest, AReplyAfterSwitchingOffIsStillHandedOn)
{
    backend.hold(Op::reportPetting);
    at(0, true);
    until(3, true);
    at(3.25, false);
    reporter.setIsEnabled(false);
    backend.release<Op::reportPetting>(gaining(3));
    EXPECT_EQ(reported, Replies{gaining(3)});
    EXPECT_EQ(reporter.latest(), gaining(3));
}

TEST_F(XPReporterTest, WhileSwitchedOffNothingIsCounted)
{
    reporter.setIsEnabled(false);
    at(0, true);
    until(20, true);
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_EQ(gained, 0);
}

// One reply to a first report of `petted` seconds, and whether later petting still raises the
// estimate.
struct ReplyCase {
    const char* name;
    double petted;                             // seconds of the first report
    std::optional<Case> failure;               // else answered with `results`
    std::vector<PettingResult> results;
    bool estimating;                           // afterwards
};

class XPReporterReply : public XPReporterTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(XPReporterReply, DecidesWhetherTheEstimateGoesOn)
{
    const ReplyCase& c = GetParam();
    if (c.failure)
        backend.fail(Op::reportPetting, *c.failure);
    else
        backend.answer<Op::reportPetting>(c.results);
    at(0, true);
    until(c.petted, true);
    at(c.petted + 0.25, false);
    ASSERT_EQ(sent().size(), 1u);

    const std::int64_t before = gained;
    // Moves the clock without petting, so that until() starts at 20 and adds exactly 2 seconds.
    at(20, false);
    until(22, true);
    EXPECT_EQ(gained - before, c.estimating ? 2 : 0);
    EXPECT_EQ(reporter.liveXP(), c.estimating ? 2 : 0);
    at(22.25, false);
    // The seconds are still counted and sent when the estimate is paused; just the points shown
    // stand still.
    EXPECT_EQ(sent().back(), 2);   // a failed report's seconds are not sent again

    // A short report switches the estimate on again.
    at(40, false);
    until(42, true);
    EXPECT_EQ(gained - before, c.estimating ? 4 : 2);
}

// Gaining nothing pauses the estimate from 8 seconds on, while 7 are too few to tell. Missing
// results and a result of 0 points are treated alike. A failure pauses it even after 5 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, XPReporterReply, testing::Values(
    ReplyCase{"Gaining", 8, std::nullopt, gaining(8), true},
    ReplyCase{"ShortGainingNothing", 7, std::nullopt, {}, true},
    ReplyCase{"LongWithoutResults", 8, std::nullopt, {}, false},
    ReplyCase{"LongGainingZero", 8, std::nullopt, gaining(0), false},
    ReplyCase{"Failed", 5, Case::offline, {}, false},
    ReplyCase{"FailedOnTheServer", 5, Case::notYourPet, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XPReporterTest, OnlyTheNewestReplyIsHandedOn)
{
    // The first report gets the hold and the second the answer, so the replies arrive in the
    // opposite order to the reports.
    backend.hold(Op::reportPetting);
    backend.answer<Op::reportPetting>(gaining(4));
    at(0, true);
    until(3, true);
    at(3.25, false);   // held
    until(9.25, true);
    until(13.25, false);   // answered at once
    ASSERT_EQ(sent(), (std::vector<std::int64_t>{3, 6}));
    EXPECT_EQ(reported, Replies{gaining(4)});
    // The second report's 6 seconds are settled; the 3 still shown belong to the held one.
    EXPECT_EQ(reporter.liveXP(), 3);

    backend.release<Op::reportPetting>(gaining(3));
    EXPECT_EQ(reported, Replies{gaining(4)});
    EXPECT_EQ(reporter.latest(), gaining(4));
    EXPECT_EQ(reporter.liveXP(), 0);   // its estimate still left the flight
}

TEST_F(XPReporterTest, WithoutPetsBatchesAreDroppedAndSpacedAlike)
{
    // Without a pet there is nobody to credit: no points are shown, and the 3 seconds are thrown
    // away when their report would have been due.
    pets.clear();
    at(0, true);
    until(3, true);
    at(3.25, false);   // dropped here
    EXPECT_EQ(gained, 0);
    EXPECT_EQ(reporter.liveXP(), 0);

    pets = {pet};
    // The gap since 3.25 adds its half second, which makes 3.5 seconds by 8 and 3 whole points.
    // The dropped batch at 3.25 still started the ten-second wait, so nothing goes out before
    // 13.25.
    at(5, true);
    until(8, true);
    EXPECT_EQ(gained, 3);
    until(13, false);
    EXPECT_TRUE(backend.calls().empty());
    at(13.25, false);
    EXPECT_EQ(sent(), std::vector<std::int64_t>{3});
}

TEST_F(XPReporterTest, AReporterGoneMidReportIgnoresTheReply)
{
    backend.hold(Op::reportPetting);
    // A second reporter on the same backend, because the fixture's own cannot be destroyed early.
    // It is ticked directly, as at() drives the other one. Half-second gaps count in full, so
    // three petted ticks give the 1 second needed for a report.
    auto shortLived = std::make_unique<XPReporter>(backend, [] { return std::vector{pet}; });
    int reports = 0;
    shortLived->onReport = [&reports](const std::vector<PettingResult>&) { ++reports; };
    shortLived->tick(true, Date{0});
    shortLived->tick(true, Date{0.5});
    shortLived->tick(true, Date{1});
    shortLived->tick(false, Date{1.25});
    QCoreApplication::processEvents();
    ASSERT_EQ(backend.held(Op::reportPetting), 1);
    // The reporter is destroyed while its call is still waiting, so the reply released next has to
    // find out that nobody is there to take it.
    shortLived.reset();
    backend.release<Op::reportPetting>(gaining(1));
    EXPECT_EQ(reports, 0);
}
