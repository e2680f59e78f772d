/*
 * Keeps a short list of particles and works out position, opacity and scale from their age alone.
 * tick() drops the dead and spawns at most one; advance() first makes up the spawns missed between
 * two steps and then ends in tick(). The last spawn times and the running count outlive the
 * particles, so spacing and positions carry on after the list has emptied.
 */
#include "Kit/Pet/Floaters.h"

#include "Kit/Pet/Curves.h"

#include <algorithm>
#include <cmath>

namespace {

bool alive(const Floaters::Particle& p, double time)
{
    // A particle born after time is not alive either, so those left over when the clock goes back
    // are dropped.
    return time >= p.born && time - p.born <= Floaters::lifetime(p.kind);
}

void dropDead(Floaters& f, double time)
{
    std::erase_if(f.particles, [time](const Floaters::Particle& p) { return !alive(p, time); });
}

void spawn(Floaters& f, Floaters::Kind kind, double time)
{
    f.lastSpawn[kind] = time;
    ++f.count;
    // The same count gives the same position on every run: hearts fall between -0.8 and 0.8, the
    // other kind between 0.35 and 0.55, right of the middle.
    const double h = Curves::hash(static_cast<double>(f.count));
    const double x = kind == Floaters::Kind::heart ? -0.8 + 1.6 * h : 0.35 + 0.2 * h;
    f.particles.push_back({kind, time, x});
    if (f.particles.size() > Floaters::maxParticles)
        f.particles.erase(f.particles.begin(), f.particles.end() - Floaters::maxParticles);
}

}   // namespace

double Floaters::lifetime(Kind kind)
{
    return kind == Kind::heart ? 1.6 : 2.6;
}

double Floaters::interval(Kind kind)
{
    return kind == Kind::heart ? 0.32 : 1.3;
}

void Floaters::tick(double time, std::optional<Kind> emitting)
{
    dropDead(*this, time);
    if (!emitting)
        return;
    const Kind kind = *emitting;
    if (const auto last = lastSpawn.find(kind); last != lastSpawn.end()) {
        if (last->second <= time && time - last->second < interval(kind))
            return;
    }
    spawn(*this, kind, time);
}

void Floaters::advance(std::optional<double> since, double time, std::optional<Kind> emitting)
{
    // Spawned directly at their due times, where tick()'s own spacing test could round a due
    // spawn away; never more than the list holds.
    if (since && emitting) {
        const Kind kind = *emitting;
        // With the last heart at 10, since 10 and time 11, hearts are born at 10.32, 10.64 and
        // 10.96. The next would be due at 11.28, so the loop ends, and tick() adds none after only
        // 0.04 seconds. A due time at or before since ends it too, which leaves a single spawn to
        // tick().
        for (int made = 0; made < maxParticles; ++made) {
            const auto last = lastSpawn.find(kind);
            if (last == lastSpawn.end())
                break;
            const double due = last->second + interval(kind);
            if (!(due > *since && due < time))
                break;
            dropDead(*this, due);
            spawn(*this, kind, due);
        }
    }
    tick(time, emitting);
}

bool Floaters::has(Kind kind, double time) const
{
    return std::any_of(particles.begin(), particles.end(),
                       [&](const Particle& p) { return p.kind == kind && alive(p, time); });
}

std::vector<Floaters::Frame> Floaters::frames(double time, double width) const
{
    std::vector<Frame> out;
    out.reserve(particles.size());
    for (const Particle& p : particles) {
        if (!alive(p, time))
            continue;
        const double age = time - p.born;
        const double progress = age / lifetime(p.kind);
        // Fades in over 0.15 seconds and out with the square of the progress: a heart aged 0.8 is
        // halfway and has opacity 0.75.
        const double opacity = std::min(age / 0.15, 1.0) * (1 - progress * progress);
        const double base = 0.5 * width * p.x;
        if (p.kind == Kind::heart)
            out.push_back({.kind = p.kind,
                           .x = base + 6 * std::sin(5 * age + 3 * p.x),   // a sideways wobble
                           .y = 46 * progress,
                           .opacity = opacity,
                           .scale = 0.6 + 0.5 * std::min(age / 0.3, 1.0)});
        else
            out.push_back({.kind = p.kind,
                           .x = base + 16 * progress,   // drifting right
                           .y = 30 * progress,
                           .opacity = opacity,
                           .scale = 0.7 + 0.5 * progress});
    }
    return out;
}

std::optional<Floaters::Kind> Floaters::emitted(Mood::Activity activity, bool still)
{
    if (activity == Mood::Activity::petted)
        return Kind::heart;
    if (activity == Mood::Activity::sleepy && !still)
        return Kind::zee;
    return std::nullopt;
}
