/*
 * Plays a short click through a fresh sink on each play(). The decoded samples are kept, but they
 * are encoded anew each time, since the default output and its format may have changed since the
 * last click. The sink reads straight from m_bytes, so the old sink has to go before the buffer is
 * closed and refilled.
 */
#include "App/Sound/ShutterSound.h"

#include "App/Sound/OutputFormat.h"
#include "App/Sound/SoundFile.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The samples in the output's format, every channel the same.
QByteArray encoded(const std::vector<float>& samples, const QAudioFormat& format)
{
    const int channels = format.channelCount();
    QByteArray bytes(static_cast<qsizetype>(samples.size()) * format.bytesPerFrame(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const float sample : samples)
        for (int c = 0; c < channels; ++c) {
            if (format.sampleFormat() == QAudioFormat::Float) {
                std::memcpy(out, &sample, sizeof sample);
                out += sizeof sample;
            } else {
                // Any format other than float is written as 16-bit. Clamping first keeps the cast
                // in range: 1.5 becomes 32767, and -1 becomes -32767.
                const auto value = static_cast<qint16>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
                std::memcpy(out, &value, sizeof value);
                out += sizeof value;
            }
        }
    return bytes;
}

}   // namespace

std::optional<QString> ShutterSound::standardFile()
{
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(themeFile));
    return found.isEmpty() ? std::nullopt : std::optional(found);
}

ShutterSound::ShutterSound(std::optional<QString> file, QObject* parent) : QObject(parent), m_file(std::move(file)) {}

ShutterSound::~ShutterSound()
{
    if (m_sink)
        m_sink->stop();
}

const SoundFile* ShutterSound::sound()
{
    // The outer optional tells "not tried yet" from "tried". A failed or empty decode is stored as
    // a null pointer, so later shots stay silent without trying the file again.
    if (!m_sound) {
        std::optional<SoundFile> decoded = m_file ? SoundFile::decode(*m_file) : std::nullopt;
        m_sound = decoded && !decoded->samples.empty() ? std::make_unique<SoundFile>(std::move(*decoded)) : nullptr;
    }
    return m_sound->get();
}

void ShutterSound::play()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    // QBuffer ignores setData() while it is open, so without this the second click would play the
    // first one's bytes.
    m_bytes.close();
    const SoundFile* click = sound();
    if (!click)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const std::optional<QAudioFormat> format = device.isNull() ? std::nullopt : outputFormat(device, click->rate);
    if (!format)
        return;
    m_bytes.setData(encoded(click->samples, *format));
    m_bytes.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, *format);
    m_sink->start(&m_bytes);
    // Dropping a sink that failed to start makes isPlaying() answer false.
    if (m_sink->error() != QAudio::NoError)
        m_sink.reset();
}

bool ShutterSound::isPlaying() const
{
    // A sink that has run out of data is idle, not stopped, so this stays true after the click has
    // ended.
    return m_sink && m_sink->state() != QAudio::StoppedState;
}
