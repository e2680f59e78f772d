#pragma once

// The sample format a sound is played in on an output: mono float at the sound's own rate where
// the output takes it, else the nearest it does (stereo, or 16-bit).

#include <QAudioDevice>
#include <QAudioFormat>

#include <optional>

[[nodiscard]] std::optional<QAudioFormat> outputFormat(const QAudioDevice& device, double rate);
