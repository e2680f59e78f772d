#pragma once

// Writes live samples into a trace file, with times counted from the first sample written. It has
// no lock of its own: its holder makes sure that one thread at a time uses it.

#include <filesystem>
#include <optional>
#include <string>

struct wb_trace_writer;

class SensorRecorder {
public:
    // Throws SensorEngine::Error::open with the library's message when the file cannot be created.
    SensorRecorder(std::filesystem::path url, const std::string& note);
    SensorRecorder(const SensorRecorder&) = delete;
    SensorRecorder& operator=(const SensorRecorder&) = delete;
    ~SensorRecorder();   // closes the trace if it is still open

    // A failed write is not reported: a recording is a best effort beside the live sensor.
    void write(double timeMs, double lux);
    void close();
    [[nodiscard]] const std::filesystem::path& url() const { return m_url; }

private:
    std::filesystem::path m_url;
    wb_trace_writer* m_writer = nullptr;
    std::optional<double> m_origin;
};
