/*
 * Checks the small hearts and zees that float up from the pet, from spawning to fading out. A tick
 * drops particles that are not alive at its time and may spawn one of the requested kind; advance
 * does the same for slow callers but catches up on spawns that fell due in between. Reading with
 * has or frames works out age from the given time, so neither relies on a tick having cleaned up
 * first. Several tests fill the particle list directly to fix births and positions that spawning
 * would otherwise choose.
 */
#include "Kit/Pet/Floaters.h"

#include "Kit/Pet/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Kind = Floaters::Kind;

TEST(FloatersTest, EmittingEveryRedrawSpawnsOncePerInterval)
{
    Floaters hearts;
    Floaters zees;
    for (int i = 0; i < 60; ++i) {   // one second at 60 redraws a second
        hearts.tick(i / 60.0, Kind::heart);
        zees.tick(i / 60.0, Kind::zee);
    }
    // A fourth heart would be due at 40/60 + 0.32 = 0.987 s, just after the last redraw at 59/60 =
    // 0.983 s.
    ASSERT_EQ(hearts.particles.size(), 3u);
    EXPECT_EQ(hearts.particles[0].born, 0);
    EXPECT_EQ(hearts.particles[1].born, 20 / 60.0);   // the first redraw 0.32 s after the last heart
    EXPECT_EQ(hearts.particles[2].born, 40 / 60.0);
    EXPECT_EQ(hearts.count, 3);
    EXPECT_EQ(zees.particles.size(), 1u);

    Floaters idle;
    idle.tick(5, std::nullopt);
    EXPECT_EQ(idle, Floaters{});
}

TEST(FloatersTest, AdvancingTenTimesASecondKeepsTheCadenceWithEachBornWhenDue)
{
    Floaters f;
    std::optional<double> since;
    for (int i = 0; i <= 10; ++i) {   // one second of a 10 Hz tick
        // Ticking at this pace would give hearts only at 0, 0.4 and 0.8. Knowing the previous time
        // lets advance date them 0.32, 0.64 and 0.96, so the slow tick doesn't stretch the
        // cadence.
        f.advance(since, i / 10.0, Kind::heart);
        since = i / 10.0;
    }
    ASSERT_EQ(f.particles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(f.particles[i].born, 0.32 * double(i), 1e-9);

    // A step that emits nothing, or the first one, is a plain tick.
    Floaters plain;
    plain.tick(0, Kind::heart);
    Floaters advanced = plain;
    plain.tick(0.7, Kind::heart);
    // Without a previous time there is nothing to catch up on: one heart is born at 0.7, and none
    // at 0.32 or 0.64.
    advanced.advance(std::nullopt, 0.7, Kind::heart);
    EXPECT_EQ(advanced, plain);
    // With no kind to emit, the step still clears hearts past their 1.6 s; these are 5 and 4.3 s
    // old.
    advanced.advance(0.7, 5, std::nullopt);
    EXPECT_TRUE(advanced.particles.empty());
}

TEST(FloatersTest, KindsKeepTheirOwnSpawnTimes)
{
    Floaters f;
    f.tick(10, Kind::heart);
    f.tick(10.1, Kind::zee);
    f.tick(10.2, Kind::heart);
    // The second heart came only 0.2 s after the first and is refused, while the zee between them
    // neither waits for the heart's interval nor restarts it.
    ASSERT_EQ(f.particles.size(), 2u);
    EXPECT_EQ(f.particles[1].kind, Kind::zee);
    EXPECT_EQ(f.lastSpawn.at(Kind::heart), 10);
}

TEST(FloatersTest, ClockGoingBackDoesNotHoldASpawnBack)
{
    Floaters f;
    f.tick(100, Kind::heart);
    // Taken as a plain difference, 50 - 100 would stay below the 0.32 s interval and block hearts
    // until the clock passed 100 again.
    f.tick(50, Kind::heart);
    ASSERT_EQ(f.particles.size(), 1u);   // the heart born at 100 lies in the future and is dropped
    EXPECT_EQ(f.particles[0].born, 50);
    EXPECT_EQ(f.lastSpawn.at(Kind::heart), 50);
}

TEST(FloatersTest, SpawnPositionsFollowTheHashOfTheSpawnNumber)
{
    Floaters a;
    Floaters b;
    for (Floaters* f : {&a, &b}) {
        f->tick(0, Kind::heart);
        f->tick(0.1, Kind::zee);
        f->tick(0.5, Kind::heart);
    }
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.particles.size(), 3u);
    // The spawn number starts at 1 and is shared by both kinds, so the second heart hashes 3, not
    // 2. Its range is also per kind: hearts spread around the middle, zees start to the right.
    EXPECT_DOUBLE_EQ(a.particles[0].x, -0.8 + 1.6 * Curves::hash(1));
    EXPECT_DOUBLE_EQ(a.particles[1].x, 0.35 + 0.2 * Curves::hash(2));
    EXPECT_DOUBLE_EQ(a.particles[2].x, -0.8 + 1.6 * Curves::hash(3));
}

TEST(FloatersTest, TheTwentyFifthParticleDropsTheOldest)
{
    Floaters f;
    for (int i = 0; i < Floaters::maxParticles; ++i)
        f.particles.push_back({Kind::heart, 1, i / 100.0});
    // The 24 particles are 0.5 s old here and well alive, so only the size limit can remove one.
    // Their x values, 0.00 upwards, tell which one went.
    f.tick(1.5, Kind::heart);
    ASSERT_EQ(f.particles.size(), 24u);
    EXPECT_EQ(f.particles.front().x, 0.01);
    EXPECT_EQ(f.particles.back().born, 1.5);
}

struct LifetimeCase {
    const char* name;
    Kind kind;
    double age;
    bool alive;
};

class FloatersLifetime : public testing::TestWithParam<LifetimeCase> {};

TEST_P(FloatersLifetime, AliveUpToItsLifetimeEvenBeforeTheNextTick)
{
    const LifetimeCase& c = GetParam();
    Floaters f;
    f.tick(0, c.kind);
    const Kind other = c.kind == Kind::heart ? Kind::zee : Kind::heart;
    EXPECT_EQ(f.has(c.kind, c.age), c.alive);
    EXPECT_FALSE(f.has(other, c.age));
    // Asked before any further tick, so an expired particle is still stored at this point and must
    // be filtered by age.
    EXPECT_EQ(f.frames(c.age, 100).size(), c.alive ? 1u : 0u);
    f.tick(c.age, std::nullopt);
    EXPECT_EQ(f.particles.size(), c.alive ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatersLifetime, testing::Values(
    LifetimeCase{"HeartAtBirth", Kind::heart, 0, true},
    LifetimeCase{"HeartAtLifetime", Kind::heart, 1.6, true},
    LifetimeCase{"HeartJustAfter", Kind::heart, 1.6 + 1e-9, false},
    LifetimeCase{"ZeeAtLifetime", Kind::zee, 2.6, true},
    LifetimeCase{"ZeeJustAfter", Kind::zee, 2.6 + 1e-9, false},
    LifetimeCase{"BeforeBirth", Kind::heart, -0.01, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrameCase {
    const char* name;
    Floaters::Particle particle;
    double time;
    Floaters::Frame frame;
};

class FloatersFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(FloatersFrames, RiseWobbleGrowAndFade)
{
    const FrameCase& c = GetParam();
    Floaters f;
    f.particles = {c.particle};
    const auto frames = f.frames(c.time, 100);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].kind, c.frame.kind);
    EXPECT_NEAR(frames[0].x, c.frame.x, 1e-9);
    EXPECT_NEAR(frames[0].y, c.frame.y, 1e-9);
    EXPECT_NEAR(frames[0].opacity, c.frame.opacity, 1e-9);
    EXPECT_NEAR(frames[0].scale, c.frame.scale, 1e-9);
}

// With a size of 100, a heart's x is 50 times its start position plus a wobble of 6 * sin(5 * age
// + 3 * start). Halfway, at age 0.8 and start 0.5, that is 25 + 6 * sin(5.5), with the rise at 23
// of 46 and the opacity at 1 - 0.5 squared = 0.75. Early on a fade-in also applies: 0.075 s after
// birth it halves the opacity.
INSTANTIATE_TEST_SUITE_P(Cases, FloatersFrames, testing::Values(
    FrameCase{"HeartBorn", {Kind::heart, 10, 0.5}, 10, {Kind::heart, 25 + 6 * std::sin(1.5), 0, 0, 0.6}},
    FrameCase{"HeartFadingIn", {Kind::heart, 10, -0.5}, 10.075,
              {Kind::heart, -25 + 6 * std::sin(0.375 - 1.5), 46 * 0.075 / 1.6, 0.5 * (1 - std::pow(0.075 / 1.6, 2)), 0.725}},
    FrameCase{"HeartHalfway", {Kind::heart, 10, 0.5}, 10.8, {Kind::heart, 25 + 6 * std::sin(5.5), 23, 0.75, 1.1}},
    FrameCase{"HeartAtLifetime", {Kind::heart, 0, 0}, 1.6, {Kind::heart, 6 * std::sin(8), 46, 0, 1.1}},
    FrameCase{"ZeeHalfway", {Kind::zee, 10, 0.4}, 11.3, {Kind::zee, 28, 15, 0.75, 0.95}},
    FrameCase{"ZeeAtLifetime", {Kind::zee, 0, 0.4}, 2.6, {Kind::zee, 36, 30, 0, 1.2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatersTest, FramesListOnlyTheAliveOldestFirst)
{
    Floaters f;
    // At 2.5 the first heart is past 1.6 s and the last is not born yet, which leaves the zee,
    // aged 1.5, and the heart aged 0.5.
    f.particles = {{Kind::heart, 0, 0}, {Kind::zee, 1, 0.4}, {Kind::heart, 2, 0.1}, {Kind::heart, 5, 0.2}};
    const auto frames = f.frames(2.5, 80);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].kind, Kind::zee);
    EXPECT_EQ(frames[1].kind, Kind::heart);
    // The rise keeps its full height of 46 even though the size passed in is 80.
    EXPECT_NEAR(frames[1].y, 46 * 0.5 / 1.6, 1e-12);
}
