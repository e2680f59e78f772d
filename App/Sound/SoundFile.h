#pragma once

// A sound file decoded in full into memory: its first channel as 32-bit float samples at the
// file's own rate. FFmpeg's libraries read it, whatever the container and codec, through a plugin
// loaded at the first decode.

#include <QString>

#include <optional>
#include <vector>

struct SoundFile {
    std::vector<float> samples;
    double rate = 0;

    // Nothing when the file does not open, holds no audio stream that decodes, or is longer than
    // a 32-bit frame count, and when the plugin is missing.
    [[nodiscard]] static std::optional<SoundFile> decode(const QString& path);
};
