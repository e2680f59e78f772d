#pragma once

// One prepared petting sound and how it is played: the loop, cross-faded so that its end runs into
// its start without a seam, and the per-engine voice that renders it with a gain easing towards a
// target. Rendering runs on the audio thread; the main thread only writes the target.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The gain the sound moves towards, written by the main thread and read once per render call.
// An atomic rather than a lock: the real-time thread never waits for the main thread.
class PurrTarget {
public:
    void store(float gain) { m_gain.store(gain, std::memory_order_release); }
    [[nodiscard]] float load() const { return m_gain.load(std::memory_order_acquire); }

private:
    std::atomic<float> m_gain = 0;
};

class PurrLoop {
public:
    // A quarter of the sound or half a second, whichever is shorter.
    [[nodiscard]] static std::size_t crossfadeLength(std::size_t count, double rate);
    // The first count − n samples, the first n of them blended with the last n; nothing when the
    // cross-fade would be shorter than a sample.
    [[nodiscard]] static std::shared_ptr<PurrLoop> make(const std::vector<float>& samples, double rate);

    PurrLoop(std::vector<float> samples, double rate) : m_samples(std::move(samples)), m_rate(rate) {}

    [[nodiscard]] const std::vector<float>& samples() const { return m_samples; }
    [[nodiscard]] double rate() const { return m_rate; }
    [[nodiscard]] std::size_t position() const;

private:
    friend class PurrVoice;

    const std::vector<float> m_samples;   // never changed, so read without the lock
    const double m_rate;
    mutable std::mutex m_positionLock;
    std::size_t m_position = 0;           // kept from one engine to the next
};

// The smoothed gain of one engine, starting from silence, so every new engine fades in.
class PurrVoice {
public:
    static constexpr float easing = 0.0004f;   // of the remaining distance, per sample
    static constexpr float silence = 0.0005f;  // below this with a zero target the loop pauses in place

    PurrVoice(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget> target)
        : m_loop(std::move(loop)), m_target(std::move(target))
    {
    }

    // Writes frames × channels interleaved samples, every channel the same. Allocates nothing and
    // takes each lock once.
    void render(float* out, std::size_t frames, int channels);
    [[nodiscard]] float gain() const { return m_gain; }
    [[nodiscard]] const PurrLoop& loop() const { return *m_loop; }

private:
    std::shared_ptr<PurrLoop> m_loop;
    std::shared_ptr<const PurrTarget> m_target;
    float m_gain = 0;
};
