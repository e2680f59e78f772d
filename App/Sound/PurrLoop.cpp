/*
 * Turns samples into a seamless loop and renders it block by block. make() blends the sound's tail
 * into its start; a voice then walks the result round and round. The gain belongs to the voice,
 * the position to the loop, so a later voice starts silent but goes on where the last one stopped.
 */
#include "App/Sound/PurrLoop.h"

#include <algorithm>

std::size_t PurrLoop::crossfadeLength(std::size_t count, double rate)
{
    const auto halfSecond = static_cast<std::size_t>(std::max(0.0, rate * 0.5));
    return std::min(count / 4, halfSecond);
}

std::shared_ptr<PurrLoop> PurrLoop::make(const std::vector<float>& samples, double rate)
{
    const std::size_t count = samples.size();
    const std::size_t n = crossfadeLength(count, rate);
    if (n < 1)
        return nullptr;
    // Playing runs from the last unblended sample into the blended start, which begins with the
    // sound's own tail, so there is no seam.
    std::vector<float> loop(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(n));
    // With 8 samples and n = 2 the loop keeps 6: loop[0] is samples[6], which follows samples[5]
    // at the wrap, and loop[1] is half samples[1] and half samples[7].
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        loop[i] = samples[i] * t + (1 - t) * samples[count - n + i];
    }
    return std::make_shared<PurrLoop>(std::move(loop), rate);
}

std::size_t PurrLoop::position() const
{
    const std::lock_guard lock(m_positionLock);
    return m_position;
}

void PurrVoice::render(float* out, std::size_t frames, int channels)
{
    const float target = m_target->load();
    const std::vector<float>& samples = m_loop->m_samples;
    std::size_t position = 0;
    {
        // Held for the copy alone, so that position() on another thread does not wait for a whole
        // block.
        const std::lock_guard lock(m_loop->m_positionLock);
        position = m_loop->m_position;
    }
    float gain = m_gain;
    for (std::size_t i = 0; i < frames; ++i) {
        gain += (target - gain) * easing;
        float value = 0;
        // With a zero target the loop still plays until the gain has sunk to the silence level, so
        // the fade-out is heard.
        if (target > 0 || gain > silence) {
            value = gain * samples[position];
            if (++position == samples.size())
                position = 0;
        }
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    m_gain = gain;
    const std::lock_guard lock(m_loop->m_positionLock);
    m_loop->m_position = position;
}
