/*
 * Returns the first format the device supports, trying mono float, stereo float, mono 16-bit and
 * stereo 16-bit in that order, or none.
 */
#include "App/Sound/OutputFormat.h"

#include <cmath>

std::optional<QAudioFormat> outputFormat(const QAudioDevice& device, double rate)
{
    for (const auto sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16})
        for (const int channels : {1, 2}) {
            QAudioFormat format;
            // Rounded, not truncated: 44099.6 becomes 44100.
            format.setSampleRate(static_cast<int>(std::lround(rate)));
            format.setChannelCount(channels);
            format.setSampleFormat(sampleFormat);
            if (device.isFormatSupported(format))
                return format;
        }
    return std::nullopt;
}
