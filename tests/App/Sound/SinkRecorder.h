/*
 * Runs parec as a child process for as long as the recorder lives and turns its raw output into
 * samples on demand. Each query of the length or the samples first drains what QProcess has
 * buffered, and QProcess fills that buffer from the event loop, so callers have to keep the loop
 * turning between polls.
 */
#pragma once

// What the test sound server's null sink plays, recorded from its monitor by parec.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <vector>

// Records the null sink's monitor as mono float samples.
class SinkRecorder {
public:
    static constexpr int rate = 44100;

    explicit SinkRecorder(const QString& sink)
    {
        m_parec.start(QStringLiteral("parec"), {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                                                QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                                                QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--latency-msec=10")});
    }
    ~SinkRecorder()
    {
        // parec would record without end, so it is killed, then waited for so that the process has
        // ended before its QProcess is destroyed.
        m_parec.kill();
        m_parec.waitForFinished(2000);
    }
    bool started() { return m_parec.waitForStarted(2000); }
    // Seconds recorded so far.
    double seconds()
    {
        collect();
        return static_cast<double>(m_samples.size()) / rate;
    }
    // The reference is to the live buffer. The next call to seconds() or samples() may grow it,
    // which invalidates iterators and element pointers.
    const std::vector<float>& samples()
    {
        collect();
        return m_samples;
    }

private:
    void collect()
    {
        m_bytes += m_parec.readAllStandardOutput();
        // A read may end in the middle of a sample. With 10 bytes held, whole is 2: 8 bytes are
        // taken and the last 2 wait for the next read.
        const auto whole = m_bytes.size() / static_cast<qsizetype>(sizeof(float));
        // The bytes are taken as they are, which fits a little-endian machine, since parec is
        // asked for float32le.
        const auto* values = reinterpret_cast<const float*>(m_bytes.constData());
        m_samples.insert(m_samples.end(), values, values + whole);
        m_bytes.remove(0, whole * static_cast<qsizetype>(sizeof(float)));
    }

    QProcess m_parec;
    QByteArray m_bytes;
    std::vector<float> m_samples;
};

