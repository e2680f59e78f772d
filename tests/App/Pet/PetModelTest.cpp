/*
 * Drives a PetModel through petting, sleep, saving, drawing, sound and sensor scenes, and checks
 * what it publishes. Tests first put settings and a saved mood in place, then build and start the
 * model. They then move the clock by hand, let ticks pass, and read the model's state or count its
 * signals. PetModelTest also links the model's ticks to an XPReporter and adds up the points
 * gained, so petting that fills the mood can be told from petting that earns. Scenes that differ
 * only in their inputs are table rows run by one parameterised body.
 */
#include "App/Pet/PetModel.h"

#include "App/Sound/Purr.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Sensor/LightSensor.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/FakeSysfs.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/WaitUntil.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

using Activity = Mood::Activity;

namespace {

// Spans 10 to 110 both ways, and the tests' pointer positions depend on it: (50, 50) lies on the
// pet and y = 150 lies below it. Strokes from stroke() stay inside too, with x between 28 and 72
// and y between 30 and 71 for the lengths and heights used here.
const QRectF petRect{10, 10, 100, 100};

struct PetModelTest : PetModelFixture, testing::Test {
    // Stands before xp because members are built in the order they are declared, and xp's
    // constructor is handed this object.
    ScriptedBackend backend;
    XPReporter xp{backend, [] { return std::vector<Uuid>{*Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"))}; }};
    std::int64_t gained = 0;

    PetModelTest()
    {
        // Adds up every reported gain. Tests compare gained with zero, or with a copy taken
        // earlier, and don't rely on an exact number of points.
        xp.onGain = [this](std::int64_t points) { gained += points; };
    }

    // Builds the model, links it and starts it. The link to xp is made before start(), so no tick
    // goes unheard, and the rectangle is set so that pointer positions can be judged against the
    // pet. Settings and a saved mood that must hold from the first moment have to be in place
    // before this call.
    PetModel& started()
    {
        PetModel& m = make();
        QObject::connect(&m, &PetModel::ticked, &xp, &XPReporter::tick);
        m.setPetScreenRect(petRect);
        m.start();
        return m;
    }

    // Strokes the pet left and right about its middle, 4 points a tick; the stroke's length and
    // height come from its number, so a test can make them even or vary them as a hand does.
    void stroke(int ticks, const std::function<double(int)>& length, const std::function<double(int)>& y)
    {
        // Begins at the left end of stroke 0 and moves right. With a length of 40, x starts at 30
        // and the first turn is at 70, which ten steps of 4 points reach exactly, so an even
        // stroke lasts ten ticks, or one second.
        double x = 50 - length(0) / 2, direction = 1;
        int n = 0;
        for (int i = 0; i < ticks; ++i) {
            const double turn = 50 + direction * length(n) / 2;
            x += direction * 4;
            // Multiplying by direction lets one comparison serve both ways: moving right it asks
            // whether x has reached the turn, moving left whether it has come down to it. x is
            // then set to the turn so that a step of 4 can't overshoot, and the next stroke takes
            // its length and height from the new n.
            if (direction * (x - turn) >= 0) {
                x = turn;
                direction = -direction;
                ++n;
            }
            // The remainder adds 0, 1 or 2 points of height in turn, so even the strokes called
            // level have a small regular wobble. A call of y(n) on the turning tick already uses
            // the next stroke's number.
            pointer.at = {x, y(n) + (i % 3)};
            clock.advance(0.1);
            model->tick();
        }
    }
};

}   // namespace

// ---- Start and stop ----

TEST_F(PetModelTest, StopBeforeStartDoesNothingAndTwoStartsMakeOneTimer)
{
    PetModel& m = make();
    // A stop without a start must not write the mood, which is why the key's absence is checked
    // before anything else runs.
    m.stop();
    EXPECT_FALSE(defaults.contains(Preferences::moodKey));
    m.start();
    m.start();
    EXPECT_EQ(m.findChildren<QTimer*>(QStringLiteral("tick")).size(), 1);
    EXPECT_TRUE(session.watching > 0);
    m.stop();
    EXPECT_FALSE(m.isStarted());
    // Looks for the timer among the model's children by name, so a timer that was merely halted
    // and left in place would fail here.
    EXPECT_TRUE(m.findChildren<QTimer*>(QStringLiteral("tick")).empty());
    EXPECT_EQ(session.watching, 0);
    EXPECT_TRUE(defaults.contains(Preferences::moodKey));
}

TEST_F(PetModelTest, TheTimerTicksWhileStarted)
{
    saveMood(0.5);
    PetModel& m = started();
    m.sensor().onCover();
    clock.advance(1);
    // Made after onCover(), so the spy can't count a change raised inside that call. No line of
    // this test calls tick(); the change has to arrive while wait() runs the event loop, which is
    // where a timer gets its turn.
    QSignalSpy spy(&m, &PetModel::activityChanged);
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_EQ(m.activity(), Activity::petted);
}

TEST_F(PetModelTest, StopEndsThePettingFadesThePurrAndSavesTheMood)
{
    defaults.setBoolean(Preferences::purrKey, true);
    saveMood(0.5);
    PetModel& m = started();
    m.sensor().onCover();
    run(2);
    ASSERT_EQ(m.purr().playing(), QStringLiteral("purr-velour"));
    m.stop();
    EXPECT_FALSE(m.handOn());
    // Compares target() and not playing(), so the test says where the sound is heading and not
    // that it has already fallen silent.
    EXPECT_EQ(m.purr().target(), 0.0f);
    const Mood saved = Preferences::loadMood(defaults, clock.now());
    EXPECT_FALSE(saved.isPetted());
    EXPECT_GT(saved.happiness, 0.5);
}

// ---- Petting by the sensor: what counts for the mood, for XP and for the purr ----

struct CoverCase {
    // Becomes the last part of the test's name, so gtest needs it to be unique within the table
    // and free of spaces and punctuation. The next two fields set the scene; the four after them
    // are what the test expects.
    const char* name;
    bool showPet;
    bool away;
    bool fills;      // the mood rises
    bool earns;      // XP is counted
    bool purrs;
    bool shown;      // petShown
};
class PetModelCovering : public PetModelTest, public testing::WithParamInterface<CoverCase> {};

TEST_P(PetModelCovering, CountsOnlyWhatItShould)
{
    const CoverCase& c = GetParam();
    defaults.setBoolean(Preferences::showPetKey, c.showPet);
    defaults.setBoolean(Preferences::purrKey, true);
    saveMood(0.5);
    PetModel& m = started();
    if (c.away) {
        // The flag is set before the signal goes out, so that a slot which reads it finds the new
        // state.
        session.locked = true;
        Q_EMIT session.screenLocked();
    }
    m.sensor().onCover();
    run(3);
    // Each line compares two truth values, so a false in the table is checked as strictly as a
    // true: for the hidden pet the mood must not rise, no points may come and no sound may play.
    EXPECT_EQ(m.happiness() > 0.5, c.fills);
    EXPECT_EQ(m.activity() == Activity::petted, c.fills);
    EXPECT_EQ(gained > 0, c.earns);
    EXPECT_EQ(m.purr().playing().has_value(), c.purrs);
    EXPECT_EQ(m.petShown(), c.shown);
}

// PetHidden expects petShown to be true although showPetKey is off: in this table petShown follows
// the locked screen and not that setting. Away is the row that parts mood from XP, as the mood
// fills and the purr plays while nothing is earned.
INSTANTIATE_TEST_SUITE_P(Cases, PetModelCovering, testing::Values(
    CoverCase{"Present", true, false, true, true, true, true},
    CoverCase{"PetHidden", false, false, false, false, false, true},
    CoverCase{"Away", true, true, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetModelTest, WithoutAnXPReporterPettingOnlyFillsTheMood)
{
    saveMood(0.5);
    // Uses make() and not started(), so nothing links the ticks to xp. No pet rectangle is set
    // either, which shows that petting by the sensor doesn't need one.
    PetModel& m = make();
    m.start();
    m.sensor().onCover();
    run(3);
    EXPECT_GT(m.happiness(), 0.5);
    EXPECT_EQ(gained, 0);
}

TEST_F(PetModelTest, APreviewPlaysThePurrWithoutPetting)
{
    PetModel& m = started();
    // The preview ends 1.2 seconds from now. The first check comes at 0.5 seconds, inside it, and
    // the second at 1.5 seconds, after it. No hand is on the sensor and this test never sets
    // purrKey.
    m.setPurrPreviewUntil(clock.now() + 1.2);
    run(0.5);
    EXPECT_EQ(m.purr().playing(), QStringLiteral("purr-velour"));
    run(1);
    EXPECT_EQ(m.purr().target(), 0.0f);
}

// ---- Petting with the pointer ----

struct StrokeCase {
    const char* name;
    bool even;       // level strokes of one length
    bool robotic;
};
class PetModelStrokes : public PetModelTest, public testing::WithParamInterface<StrokeCase> {};

TEST_P(PetModelStrokes, MachineStrokesFillTheMoodButEarnNothing)
{
    const StrokeCase& c = GetParam();
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    saveMood(0);
    PetModel& m = started();
    // The uneven case has to vary and still be the same on each run, so it uses remainders and no
    // random numbers. Lengths go 20, 27, 34, 41, 23 and heights 30, 43, 56, 69, 42 for strokes 0
    // to 4.
    const auto length = [&c](int n) { return c.even ? 40.0 : 20.0 + (n * 7) % 25; };
    const auto y = [&c](int n) { return c.even ? 50.0 : 30.0 + (n * 13) % 40; };
    // Gives the stroke check enough to judge: 80 ticks of 4 points are 320 points, or eight even
    // strokes of 40. Happiness and points are noted only after the verdict, so anything earned
    // before it was reached can't blur the comparison over the next 30 ticks.
    stroke(80, length, y);
    ASSERT_EQ(m.strokeCheck().isRobotic, c.robotic);
    const double happiness = m.happiness();
    const std::int64_t before = gained;
    stroke(30, length, y);
    EXPECT_EQ(m.activity(), Activity::petted);
    EXPECT_GT(m.happiness(), happiness);
    EXPECT_EQ(gained > before, !c.robotic);
}

INSTANTIATE_TEST_SUITE_P(Cases, PetModelStrokes, testing::Values(
    StrokeCase{"Hand", false, false}, StrokeCase{"Machine", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetModelTest, AStrokeIsAMoveOfMoreThanOneAndAHalfPointsAndLastsHalfASecond)
{
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    PetModel& m = started();
    pointer.at = {50, 50};
    m.tick();
    EXPECT_TRUE(m.pointerPetting()) << "coming onto the pet is a move";
    // Tests both sides of the half second: 0.49 seconds after the move the petting still holds,
    // and 0.02 later, at 0.51, it has ended.
    clock.advance(0.49);
    m.tick();
    EXPECT_TRUE(m.pointerPetting());
    clock.advance(0.02);
    m.tick();
    EXPECT_FALSE(m.pointerPetting()) << "0.5 s after the last move";
    // Both 50 and 51.5 are exact in binary, so this move is exactly 1.5 points and tests the limit
    // itself with no rounding. The next position, 53.1, lies 1.6 further on, just over it.
    pointer.at = {51.5, 50};
    m.tick();
    EXPECT_FALSE(m.pointerPetting()) << "1.5 points is no stroke";
    pointer.at = {53.1, 50};
    m.tick();
    EXPECT_TRUE(m.pointerPetting());
}

struct PointerGateCase {
    const char* name;
    bool pointerPetting, showPet, dragging, onPet;
};
class PetModelPointerGate : public PetModelTest, public testing::WithParamInterface<PointerGateCase> {};

TEST_P(PetModelPointerGate, StrokesCountOnlyOnTheShownPetWithPointerPettingOnAndNoDrag)
{
    const PointerGateCase& c = GetParam();
    defaults.setBoolean(Preferences::pointerPettingKey, c.pointerPetting);
    defaults.setBoolean(Preferences::showPetKey, c.showPet);
    PetModel& m = started();
    m.setIsDragging(c.dragging);
    const double y = c.onPet ? 50 : 150;
    // Steps of 10 points are far above what a stroke needs, so in the rows that expect no petting
    // the cause is the closed gate and not a move that was too small.
    for (const double x : {30.0, 40.0, 50.0}) {
        pointer.at = {x, y};
        run(0.1);
    }
    EXPECT_EQ(m.pointerPetting(), c.pointerPetting && c.showPet && !c.dragging && c.onPet);
}

// AllOn is the one row that expects petting. Each other row differs from it in a single field, so
// a failing name points at the gate that broke.
INSTANTIATE_TEST_SUITE_P(Cases, PetModelPointerGate, testing::Values(
    PointerGateCase{"AllOn", true, true, false, true}, PointerGateCase{"PointerPettingOff", false, true, false, true},
    PointerGateCase{"PetHidden", true, false, false, true}, PointerGateCase{"Dragging", true, true, true, true},
    PointerGateCase{"OffThePet", true, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sleep and waking ----

TEST_F(PetModelTest, ThePetSleepsAfterFifteenQuietMinutesAndAPointerOnItWakesIt)
{
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    PetModel& m = started();
    pointer.at = {50, 50};
    m.tick();   // coming onto the pet wakes it, and is a stroke
    const Date woken = m.awakeSince();
    EXPECT_EQ(woken, clock.now());
    clock.advance(1);
    m.tick();   // the stroke has ended
    const Date lastPetted = clock.now();
    // Fifteen minutes are 900 seconds, and the quiet time runs from the tick that saw the stroke
    // end, not from the first move. This tick comes 899.5 seconds after that end but 900.5 after
    // the move, so counting from the move would already have put the pet to sleep. One more second
    // makes 900.5 from the end, and it sleeps.
    clock.advance(899.5);
    m.tick();
    EXPECT_EQ(m.activity(), Activity::awake);
    clock.advance(1);
    m.tick();
    EXPECT_EQ(m.activity(), Activity::sleepy) << "a resting pointer does not keep an awake pet awake";
    EXPECT_EQ(m.awakeSince(), woken);
    EXPECT_EQ(m.activitySince(), clock.now().seconds);
    EXPECT_GT(clock.now() - lastPetted, Mood::defaultSleepAfter);
    // Waking takes a further tick: the one that puts the pet to sleep publishes sleepy even with
    // the pointer on it, and the next one wakes it and sets awakeSince anew.
    run(0.1);
    EXPECT_EQ(m.activity(), Activity::awake) << "a pointer resting on a sleeping pet wakes it";
    EXPECT_EQ(m.awakeSince(), clock.now());
}

TEST_F(PetModelTest, APointerOffThePetLetsItSleep)
{
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    PetModel& m = started();
    // Passes the 900 seconds in one leap. The further second of ticks matters because a pet with
    // the pointer on it would be awake again by then.
    clock.advance(901);
    m.tick();
    run(1);
    EXPECT_EQ(m.activity(), Activity::sleepy);
}

// ---- Publishing the mood ----

struct LabelCase {
    const char* name;
    double from;
    double to;
    bool republished;
};
class PetModelMoodLabel : public PetModelTest, public testing::WithParamInterface<LabelCase> {};

TEST_P(PetModelMoodLabel, RepublishesOnANewWordOrAVisibleStep)
{
    const LabelCase& c = GetParam();
    saveMood(c.from);
    PetModel& m = started();
    QSignalSpy spy(&m, &PetModel::happinessChanged);
    m.sensor().onCover();
    m.tick();   // the spell starts
    // Works back from the wanted rise to the time it takes: going from 0.5 to 0.504 needs 0.004 /
    // fillPerSecond seconds of petting. The tick before this starts the spell, so the whole
    // advance counts as filling.
    clock.advance((c.to - c.from) / Mood::fillPerSecond);
    m.tick();
    EXPECT_EQ(spy.count(), c.republished ? 1 : 0);
    // happiness() gives the published value, which can lag behind the real one. After a rise too
    // small to publish it must still read the starting value.
    EXPECT_NEAR(m.happiness(), c.republished ? c.to : c.from, 1e-6);
}

// The word changes between 0.449 and 0.451, so a rise of 0.002 is published there. Within one word
// 0.004 is held back and 0.0051 goes out.
INSTANTIATE_TEST_SUITE_P(Cases, PetModelMoodLabel, testing::Values(
    LabelCase{"NewWordBelowTheStep", 0.449, 0.451, true}, LabelCase{"SameWordBelowTheStep", 0.5, 0.504, false},
    LabelCase{"SameWordAtTheStep", 0.5, 0.5051, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetModelTest, TheMoodLabelFollowsTheHappiness)
{
    saveMood(0.449);
    PetModel& m = started();
    EXPECT_EQ(m.moodLabel(), QStringLiteral("a bit bored"));
    m.sensor().onCover();
    run(1);
    EXPECT_EQ(m.moodLabel(), QStringLiteral("content"));
}

TEST_F(PetModelTest, TheTickSavesTheMoodOnlyOnceMoreThanThirtySecondsHavePassed)
{
    PetModel& m = started();
    // Exactly 30 seconds must not save; one millisecond more must. The key is then removed so that
    // a second write would show, and another 30 seconds leave it absent because the wait began
    // again at the save.
    clock.advance(30);
    m.tick();
    EXPECT_FALSE(defaults.contains(Preferences::moodKey));
    clock.advance(0.001);
    m.tick();
    EXPECT_TRUE(defaults.contains(Preferences::moodKey));
    defaults.remove(Preferences::moodKey);
    clock.advance(30);
    m.tick();
    EXPECT_FALSE(defaults.contains(Preferences::moodKey)) << "counted from the last save";
}

TEST_F(PetModelTest, AMoodThatOnlyDrainedIsNotWrittenAgainButAChangedOneIs)
{
    saveMood(0.5);
    PetModel& m = started();
    // Keeps the stored bytes themselves, so any rewrite with other content shows, even one that
    // would load as nearly the same mood. saveMood() above makes sure there is something to read.
    const QByteArray stored = *defaults.data(Preferences::moodKey);
    run(61);
    EXPECT_EQ(*defaults.data(Preferences::moodKey), stored) << "a restart would restore the same mood";
    m.sensor().onCover();
    run(0.1);
    EXPECT_NE(*defaults.data(Preferences::moodKey), stored) << "a spell began, more than 30 s after the last save";
    run(1);
    m.sensor().onUncover();
    // The last save came as the spell began, about 1 second before this, so these 30 seconds carry
    // the clock just past the next save, which stores what the petting filled. The 40 seconds
    // after that pass another save time with nothing but draining, and the bytes must stay the
    // same.
    run(30);
    const QByteArray petted = *defaults.data(Preferences::moodKey);
    EXPECT_GT(Preferences::loadMood(defaults, clock.now()).happiness, 0.55) << "the spell's filling is stored";
    run(40);
    EXPECT_EQ(*defaults.data(Preferences::moodKey), petted);
    m.stop();
    EXPECT_TRUE(Preferences::loadMood(defaults, clock.now()).happiness > 0.5);
}

// ---- The tick's pace ----

TEST_F(PetModelTest, TheTickGoesQuietWhileNothingCanChangeAndHurriesBackWhenSomethingCan)
{
    PetModel& m = started();
    m.setWindowVisible(false);
    m.updateDrawing();
    run(0.2);
    EXPECT_EQ(m.currentTickInterval(), PetModel::quietTickInterval) << "the panel is hidden";

    m.setPurrPreviewUntil(clock.now() + 1);
    // Read with no tick in between, here and after onCover() below: the call itself must restore
    // the fast pace, or the change would wait for the end of a quiet interval.
    EXPECT_EQ(m.currentTickInterval(), PetModel::tickInterval) << "a sound preview plays";
    run(1.2);
    EXPECT_EQ(m.currentTickInterval(), PetModel::quietTickInterval);

    m.sensor().onCover();
    EXPECT_EQ(m.currentTickInterval(), PetModel::tickInterval) << "a hand on the sensor fills the mood";
    run(1);
    EXPECT_EQ(m.activity(), Activity::petted);
    m.sensor().onUncover();
    run(1);
    EXPECT_EQ(m.currentTickInterval(), PetModel::tickInterval) << "the afterglow and the hearts still move";
    run(10);
    EXPECT_EQ(m.currentTickInterval(), PetModel::quietTickInterval) << "the hearts have gone";

    defaults.setBoolean(Preferences::pointerPettingKey, true);
    m.setWindowVisible(true);
    m.updateDrawing();
    EXPECT_EQ(m.currentTickInterval(), PetModel::tickInterval) << "the pointer may come onto the pet";
}

namespace {

// What the tick published, from one change to the next.
struct TickChange {
    // Time and happiness are kept as rounded whole numbers so that two runs can be compared with
    // plain equality, without differences in the last bits of a double counting as changes.
    long long ms;   // since the start
    Activity activity;
    DrawRate rate;
    long long happiness;   // in billionths
    bool operator==(const TickChange&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TickChange. Without it a failed comparison would print raw bytes.
void PrintTo(const TickChange& c, std::ostream* out)
{
    *out << c.ms << " ms: activity " << int(c.activity) << ", rate " << int(c.rate.value) << ", happiness " << c.happiness;
}

}   // namespace

// A resting pet on screen breathes and hops without the tick; the tick comes only where it has
// something to publish, and what it publishes, and when, is what a tick every tenth would publish.
// Sleep marks fall due on the very tenths of the ticks, where rounding alone decides between a
// tick and the next: their count is compared, not their instants.
TEST_F(PetModelTest, ARestingPetTicksOnlyWhereATickEveryTenthWouldPublish)
{
    // Runs one pet from waking to past its bedtime and returns its changes, its number of ticks
    // and its count of floaters. The fixture is a parameter so that the two runs share no clock,
    // settings or model.
    const auto record = [](PetModelFixture& f, bool everyTenth) {
        f.saveMood(0.6);   // glad enough to hop
        PetModel& m = f.make();
        m.start();
        std::vector<TickChange> changes;
        int ticks = 0;
        int heard = 0;
        QObject::connect(&m, &PetModel::ticked, [&heard] { ++heard; });
        const auto seen = [&] {
            const TickChange now{std::llround((f.clock.now() - start) * 1000), m.activity(), m.drawRate(),
                                 std::llround(m.happiness() * 1e9)};
            if (changes.empty() || now.activity != changes.back().activity || now.rate != changes.back().rate
                || now.happiness != changes.back().happiness)
                changes.push_back(now);
        };
        seen();
        // The time in whole tenths, so that both runs see the very same instants.
        for (long long tenths = 0; tenths < 10 * (PetModel::sleepAfter + 20);) {
            // The sparse run asks the model, after each tick, how long it wants to wait, and turns
            // that into tenths: an interval ten times tickInterval moves ten tenths at once. The
            // dense run always moves one.
            tenths += everyTenth ? 1 : m.currentTickInterval() / PetModel::tickInterval;
            // Computed afresh from the start each time. Adding 0.1 over and over would gather
            // rounding errors that depend on the number of steps, and the two runs take different
            // numbers of steps.
            f.clock.setNow(Date{start.seconds + 0.1 * double(tenths)});
            m.tick();
            ++ticks;
            QCoreApplication::sendPostedEvents();   // a tick that would run at once runs here
            seen();
        }
        EXPECT_EQ(heard, ticks) << "no tick ran but those of the schedule";
        return std::tuple(changes, ticks, m.floaters().count);
    };
    const auto [sparse, sparseTicks, sparseMarks] = record(*this, false);
    PetModelFixture other;
    const auto [dense, denseTicks, denseMarks] = record(other, true);

    // Compares the common part before the lengths, so a failure names the first change that
    // differs and not merely that the counts disagree.
    for (std::size_t i = 0; i < std::min(sparse.size(), dense.size()); ++i)
        ASSERT_EQ(sparse[i], dense[i]) << i;
    ASSERT_EQ(sparse.size(), dense.size());
    // Two runs in which nothing happened would also be equal. This and the checks below make sure
    // that hops, sleep, sleep marks and draining all took place.
    EXPECT_GT(std::count_if(dense.begin(), dense.end(), [](const TickChange& c) { return c.rate == DrawRate::fast; }), 90)
        << "hops came";
    EXPECT_EQ(dense.back().activity, Activity::sleepy);
    EXPECT_GT(denseMarks, 10) << "sleep marks rose";
    EXPECT_NEAR(double(sparseMarks), double(denseMarks), 1);
    EXPECT_NE(dense.back().happiness, dense.front().happiness) << "the mood drained by a visible step";
    // Equal results alone would also come from a model that never slowed down; this bound shows
    // that the ticks were really spared.
    EXPECT_LT(sparseTicks, denseTicks / 4);
}

TEST_F(PetModelTest, ThePointerIsReadOnlyWhilePointerPettingCanHappen)
{
    PetModel& m = started();
    run(1);
    EXPECT_EQ(pointer.reads, 0);
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    run(1);
    // One second of ticks at a tenth each gives ten reads, so the pointer is read once per tick.
    EXPECT_EQ(pointer.reads, 10);
    pointer.at = {50, 50};
    run(0.1);
    EXPECT_TRUE(m.pointerPetting()) << "coming onto the pet is a move";
    defaults.setBoolean(Preferences::showPetKey, false);
    const int reads = pointer.reads;
    run(1);
    EXPECT_EQ(pointer.reads, reads);
    EXPECT_FALSE(m.pointerPetting());
}

// ---- Drawing ----

TEST_F(PetModelTest, DrawRateAndShowingFollowActivityStillnessWindowAndAway)
{
    PetModel& m = started();
    defaults.setBoolean(Preferences::stillKey, true);
    m.updateDrawing();
    EXPECT_EQ(m.drawRate(), DrawRate::stopped);
    m.sensor().onCover();
    // No updateDrawing() follows the cover, unlike the other changes here: the ticks alone must
    // lift the rate from stopped to fast.
    run(0.2);
    EXPECT_EQ(m.drawRate(), DrawRate::fast) << "petting is always drawn smoothly";
    m.setWindowVisible(false);
    m.updateDrawing();
    EXPECT_FALSE(m.petShown());
    m.setWindowVisible(true);
    m.updateDrawing();
    EXPECT_TRUE(m.petShown());
}

struct FloaterCase {
    const char* name;
    bool covered;
    bool sleepy;
    bool still;
    std::optional<Floaters::Kind> kind;   // of every particle; none: no particle at all
};
class PetModelFloaters : public PetModelTest, public testing::WithParamInterface<FloaterCase> {};

TEST_P(PetModelFloaters, TheTickBringsThemOutAtTheirKindsCadence)
{
    const FloaterCase& c = GetParam();
    defaults.setBoolean(Preferences::stillKey, c.still);
    PetModel& m = started();
    if (c.sleepy) {
        // Goes one second beyond the sleep limit in a single step, and the tick after it puts the
        // pet to sleep before the three seconds that are measured.
        clock.advance(Mood::defaultSleepAfter + 1);
        m.tick();
    }
    if (c.covered)
        m.sensor().onCover();
    run(3);
    const std::vector<Floaters::Particle>& particles = m.floaters().particles;
    if (!c.kind) {
        EXPECT_TRUE(particles.empty());
        return;
    }
    // At least two particles are needed, or there would be no gap between births to compare with
    // the interval.
    ASSERT_GE(particles.size(), 2u);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].kind, *c.kind);
        if (i > 0) {   // born when due, although the tick comes only every 0.1 seconds
            EXPECT_NEAR(particles[i].born - particles[i - 1].born, Floaters::interval(*c.kind), 1e-6);
        }
    }
}

// The still setting holds back the sleep marks but not the hearts, which come in both petted rows.
INSTANTIATE_TEST_SUITE_P(Cases, PetModelFloaters, testing::Values(
    FloaterCase{"PettedHearts", true, false, false, Floaters::Kind::heart},
    FloaterCase{"PettedHeartsAlsoWhenStill", true, false, true, Floaters::Kind::heart},
    FloaterCase{"SleepyMarks", false, true, false, Floaters::Kind::zee},
    FloaterCase{"SleepyAndStillNone", false, true, true, std::nullopt},
    FloaterCase{"AwakeNone", false, false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sounds ----

TEST_F(PetModelTest, ADogPantsWhereACatPurrs)
{
    defaults.setBoolean(Preferences::purrKey, true);
    defaults.setString(Preferences::purrSoundKey, QStringLiteral("cobble"));
    PetModel& m = started();
    m.sensor().onCover();
    run(0.3);
    EXPECT_EQ(m.purr().playing(), QStringLiteral("purr-cobble"));
    QImage photo(40, 40, QImage::Format_ARGB32_Premultiplied);
    photo.fill(Qt::darkYellow);
    // The hand stays on the sensor throughout, so the sound has to change in the middle of
    // petting. The chosen cobble sound gives way to the dog's own.
    m.choose(m.store().add(photo, QStringLiteral("Rex"), false, Species::dog).id);
    run(0.3);
    EXPECT_EQ(m.purr().playing(), QStringLiteral("dog-pant"));
}

// ---- The sensor ----

struct SensorFixture : PetModelTest {
    // Members of this class are destroyed before those of its bases, and model belongs to a base.
    // Left to itself the model would outlive this tree, so the destructor resets it first.
    FakeSysfs sysfs;
    SensorFixture()
    {
        // Written in the constructor so that the reading is there before a test builds the model.
        sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", "300.00\n");
        sysfs.exportAsRoot();
        defaults.setBoolean(Preferences::sensorEnabledKey, true);
    }
    // The sensor thread ends before its tree goes.
    ~SensorFixture() override { model.reset(); }
};

TEST_F(SensorFixture, RunsOnlyWhileWantedAndTheLidIsOpen)
{
    PetModel& m = started();
    EXPECT_TRUE(m.sensor().isRunning());
    m.sensor().onCover();
    defaults.setBoolean(Preferences::sensorEnabledKey, false);
    settle();
    EXPECT_FALSE(m.sensor().isRunning());
    EXPECT_EQ(m.sensor().status(), LightSensor::Status::off());
    // No onUncover() was called, so switching the sensor off must itself clear the hand; otherwise
    // the pet would go on being petted.
    EXPECT_FALSE(m.handOn()) << "a hand on the stopped sensor is forgotten";
    defaults.setBoolean(Preferences::sensorEnabledKey, true);
    settle();
    EXPECT_TRUE(m.sensor().isRunning());

    session.lid = true;
    // The lid's effect is checked straight after the signal, while changed settings are given a
    // settle() first.
    Q_EMIT session.screensChanged();
    EXPECT_FALSE(m.sensor().isRunning());
    EXPECT_EQ(m.sensor().status(), LightSensor::Status::lidClosed());
    session.lid = false;
    Q_EMIT session.screensChanged();
    EXPECT_TRUE(m.sensor().isRunning());
    m.stop();
    EXPECT_FALSE(m.sensor().isRunning());
}

TEST_F(SensorFixture, ReadsOnlyWhileTheShownPetCanBePetted)
{
    PetModel& m = started();
    EXPECT_FALSE(m.sensor().isPaused());
    defaults.setBoolean(Preferences::showPetKey, false);
    settle();
    EXPECT_TRUE(m.sensor().isPaused());
    // Paused and running are separate states: hiding the pet halts the reading but must not stop
    // the sensor.
    EXPECT_TRUE(m.sensor().isRunning()) << "the status stays for the settings and the sensor test";
    defaults.setBoolean(Preferences::showPetKey, true);
    settle();
    EXPECT_FALSE(m.sensor().isPaused());
}

TEST_F(SensorFixture, ALidCheckArrivingAfterStopLeavesTheSensorOff)
{
    session.lid = true;
    PetModel& m = started();
    ASSERT_EQ(m.sensor().status(), LightSensor::Status::lidClosed());
    Q_EMIT session.screensChanged();   // schedules the second look at the lid
    m.stop();
    session.lid = false;
    // A third read of the lid shows that the late look has happened, with the lid now open and the
    // model stopped. Without this wait the check below could pass merely by coming too early.
    ASSERT_TRUE(waitUntil([this] { return session.lidReads >= 3; }, 1000));
    settle();
    EXPECT_FALSE(m.sensor().isRunning());
    m.start();
    EXPECT_TRUE(m.sensor().isRunning()) << "the next start applies the open lid";
}

TEST_F(PetModelTest, ASettingsChangeReloadsTheHandOnlyWhenTheHandChanged)
{
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::darkRed);
    {
        // The store lives in a block of its own and is gone before the model is built. What
        // remains for the model is the folder on disk and the id saved in the settings.
        HandStore hands(root / "hands", clock);
        Preferences::setHand(defaults, HandChoice::captured(hands.add(tile, QStringLiteral("My hand"), HandPainter::natural()).id));
    }
    PetModel& m = started();
    ASSERT_TRUE(waitUntil([&m] { return m.hand() && m.hand()->kind == HandLook::Kind::painted; }, 2000));
    // Made only after the painted hand has arrived, since the change from the first picture to the
    // painted one would otherwise be counted.
    QSignalSpy hands(&m, &PetModel::handChanged);
    defaults.setBoolean(Preferences::purrKey, true);
    settle();
    EXPECT_EQ(hands.count(), 0) << "reloading would show the still picture again and paint anew";
    Preferences::setHand(defaults, HandChoice::emoji());
    settle();
    EXPECT_EQ(m.hand(), HandLook::emoji());
}
