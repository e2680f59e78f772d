#include "src/ReplaySource.h"

#include <array>
#include <cmath>

namespace wb {

ReplaySource::ReplaySource(wb_trace_reader* reader, Pace pace, std::shared_ptr<const MonotonicClock> clock, std::FILE* errors)
    : m_reader(reader), m_pace(pace), m_clock(std::move(clock)), m_errors(errors)
{
}

ReplaySource::~ReplaySource()
{
    wb_trace_close_read(m_reader);
}

int32_t ReplaySource::read(double& tMs, double& lux)
{
    std::array<char, 128> message;   // written by the reader before it is read
    message[0] = '\0';
    const int32_t result = wb_trace_read(m_reader, &tMs, &lux, message.data(), message.size());
    if (result == 0)
        return 0;
    if (result < 0) {
        std::fprintf(m_errors, "wickbeam: trace: %s\n", message.data());
        return -1;
    }
    if (!m_started) {
        m_firstTraceMs = tMs;
        m_startMs = m_clock->nowMs();
        m_started = true;
    }
    if (m_pace == Pace::realTime) {
        const double wait = (tMs - m_firstTraceMs) - (m_clock->nowMs() - m_startMs);
        // "nan" and "inf" parse as times; they must not stall the replay.
        if (std::isfinite(wait) && wait <= longestWaitMs)
            m_clock->sleepMs(wait);
    }
    return 1;
}

}   // namespace wb
