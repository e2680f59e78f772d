/*
 * Owns one trace writer from construction, which throws if the file cannot be created, until
 * close() or destruction.
 */
#include "Kit/Sensor/SensorRecorder.h"

#include "Kit/Sensor/SensorEngine.h"

#include "src/trace.h"

#include <QString>

#include <array>

SensorRecorder::SensorRecorder(std::filesystem::path url, const std::string& note) : m_url(std::move(url))
{
    std::array<char, 256> message{};
    m_writer = wb_trace_open_write(m_url.c_str(), note.c_str(), message.data(), message.size());
    if (!m_writer)
        throw SensorEngine::Error::open(QString::fromUtf8(message.data()).toStdString());
}

SensorRecorder::~SensorRecorder()
{
    close();
}

void SensorRecorder::write(double timeMs, double lux)
{
    if (!m_writer)
        return;
    // Samples at 5000 and 5100 ms are written as 0 and 100.
    if (!m_origin)
        m_origin = timeMs;
    static_cast<void>(wb_trace_write(m_writer, timeMs - *m_origin, lux));
}

void SensorRecorder::close()
{
    if (!m_writer)
        return;
    static_cast<void>(wb_trace_close_write(m_writer));
    // Makes later writes do nothing and a second close, such as the destructor's, harmless.
    m_writer = nullptr;
}
