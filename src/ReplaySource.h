#pragma once

// A trace file as a sample source, at full speed or at the pace the trace records. Samples keep
// the trace's own times.

#include "src/MonotonicClock.h"
#include "src/trace.h"

#include <cstdint>
#include <memory>
#include <cstdio>

namespace wb {

class ReplaySource {
public:
    enum class Pace { fullSpeed, realTime };

    // Longest wait for one sample; a trace asking for more is damaged, and its samples come at once.
    static constexpr double longestWaitMs = 3'600'000;

    // Takes the reader over. Messages of malformed lines go to errors.
    ReplaySource(wb_trace_reader* reader, Pace pace, std::shared_ptr<const MonotonicClock> clock, std::FILE* errors);
    ~ReplaySource();
    ReplaySource(const ReplaySource&) = delete;
    ReplaySource& operator=(const ReplaySource&) = delete;

    // 1 with a sample, 0 at the end, -1 at a malformed line (its message printed).
    int32_t read(double& tMs, double& lux);

private:
    wb_trace_reader* m_reader;
    Pace m_pace;
    double m_startMs = 0;        // the clock when the first sample was delivered
    double m_firstTraceMs = 0;   // the trace time of the first sample
    bool m_started = false;
    std::shared_ptr<const MonotonicClock> m_clock;
    std::FILE* m_errors;
};

}   // namespace wb
