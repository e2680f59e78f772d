#include "App/Sound/QtPurrEngines.h"

#include "App/Sound/OutputFormat.h"
#include "App/Sound/PurrLoop.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t chunkFrames = 4096;
// Short, so that a fade reaches the speakers soon after it is rendered, yet above the 16 KiB that
// Qt's PulseAudio sink reads at a time: below that it stops pulling after the first read.
constexpr qint64 bufferMicroseconds = 200'000;

// The sink pulls samples from here, on the audio thread.
class VoiceDevice : public QIODevice {
public:
    VoiceDevice(PurrVoice voice, QAudioFormat format)
        : m_voice(std::move(voice)),
          m_format(format),
          m_scratch(format.sampleFormat() == QAudioFormat::Float ? 0 : chunkFrames * static_cast<std::size_t>(format.channelCount()))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    // The loop never ends; the sink reads what it has room for.
    qint64 bytesAvailable() const override { return std::numeric_limits<int>::max() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int channels = m_format.channelCount();
        const auto frames = static_cast<std::size_t>(maxSize / m_format.bytesPerFrame());
        if (m_format.sampleFormat() == QAudioFormat::Float) {
            m_voice.render(reinterpret_cast<float*>(data), frames, channels);
        } else {
            auto* out = reinterpret_cast<qint16*>(data);
            for (std::size_t done = 0; done < frames;) {
                const std::size_t n = std::min(chunkFrames, frames - done);
                m_voice.render(m_scratch.data(), n, channels);
                for (std::size_t i = 0; i < n * static_cast<std::size_t>(channels); ++i)
                    out[done * static_cast<std::size_t>(channels) + i] = static_cast<qint16>(std::lround(std::clamp(m_scratch[i], -1.0f, 1.0f) * 32767));
                done += n;
            }
        }
        return static_cast<qint64>(frames) * m_format.bytesPerFrame();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PurrVoice m_voice;
    QAudioFormat m_format;
    std::vector<float> m_scratch;   // for outputs without float samples; made before playing
};

class QtPurrEngine : public PurrEngine {
public:
    bool start(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget> target)
    {
        // The output is chosen, and the sink made, run and ended, on the audio thread, inside its
        // function; the thread's start and end order everything it shares with the main thread
        // besides the voice's locks.
        std::promise<bool> started;
        std::future<bool> result = started.get_future();
        m_thread.reset(QThread::create([loop = std::move(loop), target = std::move(target), &started]() mutable {
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            const auto format = device.isNull() ? std::nullopt : outputFormat(device, loop->rate());
            if (!format) {
                started.set_value(false);
                return;
            }
            VoiceDevice voice(PurrVoice(std::move(loop), std::move(target)), *format);
            QAudioSink sink(device, *format);
            sink.setBufferSize(format->bytesForDuration(bufferMicroseconds));
            sink.start(&voice);
            const bool running = sink.error() == QAudio::NoError && sink.state() != QAudio::StoppedState;
            started.set_value(running);
            if (!running)
                return;
            // Until the engine's end quits it; a quit that comes first makes this return at once.
            QEventLoop events;
            events.exec();
            sink.stop();
        }));
        m_thread->setObjectName(QStringLiteral("tessiv.purr"));
        m_thread->start(QThread::TimeCriticalPriority);
        return result.get();
    }

    ~QtPurrEngine() override
    {
        if (!m_thread)
            return;
        m_thread->quit();
        m_thread->wait();
    }

private:
    std::unique_ptr<QThread> m_thread;
};

}   // namespace

std::unique_ptr<PurrEngine> QtPurrEngines::start(std::shared_ptr<PurrLoop> loop, std::shared_ptr<const PurrTarget> target)
{
    auto engine = std::make_unique<QtPurrEngine>();
    if (!engine->start(std::move(loop), std::move(target)))
        return nullptr;
    return engine;
}
