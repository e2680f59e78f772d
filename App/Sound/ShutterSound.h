#pragma once

// The click played when the hand photo is taken: the freedesktop sound theme's "camera-shutter",
// decoded by FFmpeg on the first shot and kept, played once per shot on the default output.
// Silence where the theme, its file or a sound output is missing. Used on the main thread.

#include <QBuffer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAudioSink;
struct SoundFile;

class ShutterSound : public QObject {
    Q_OBJECT
public:
    static constexpr auto themeFile = "sounds/freedesktop/stereo/camera-shutter.oga";

    // The theme's file in the first data folder (XDG_DATA_DIRS) that has it.
    [[nodiscard]] static std::optional<QString> standardFile();

    explicit ShutterSound(std::optional<QString> file = standardFile(), QObject* parent = nullptr);
    ~ShutterSound() override;

    // Starts the click from its beginning, cutting off one still playing.
    void play();
    // Whether the last play reached a sound output.
    [[nodiscard]] bool isPlaying() const;

private:
    const SoundFile* sound();

    std::optional<QString> m_file;
    std::optional<std::unique_ptr<SoundFile>> m_sound;   // decoded at most once; null when it did not
    QBuffer m_bytes;   // what the sink reads, so it outlives the sink
    std::unique_ptr<QAudioSink> m_sink;
};
