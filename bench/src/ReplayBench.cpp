// Reading and judging a one-hour trace at full speed, as grading a recording does: it should take
// well under 10 ms.

#include "src/detector.h"
#include "src/sensor.h"
#include "src/trace.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int samplesPerHour = 36000;

// Ten readings a second with a hand on the sensor for two seconds in every ten.
std::string writeHour()
{
    const std::string path = (std::filesystem::temp_directory_path() / ("tessiv-bench-" + std::to_string(getpid()) + ".wbtrace")).string();
    std::array<char, 256> err{};
    wb_trace_writer* writer = wb_trace_open_write(path.c_str(), "one hour", err.data(), err.size());
    if (!writer)
        return {};
    for (int i = 0; i < samplesPerHour; ++i) {
        const bool covered = i % 100 >= 80;
        wb_trace_write(writer, i * 100.0 + std::sin(i) * 3, covered ? 12.0 + i % 7 : 310.0 + i % 13);
    }
    wb_trace_close_write(writer);
    return path;
}

void readAndJudgeOneHour(benchmark::State& state)
{
    const std::string path = writeHour();
    if (path.empty()) {
        state.SkipWithError("cannot write the trace");
        return;
    }
    wb_detector_config cfg{};
    wb_detector_config_defaults(&cfg);
    cfg.switch_mode = 1;
    for (auto _ : state) {
        std::array<char, 256> err{};
        wb_sensor* sensor = wb_sensor_open_replay(path.c_str(), 0, err.data(), err.size());
        wb_detector det{};
        wb_detector_init(&det, &cfg);
        double t = 0;
        double lux = 0;
        int edges = 0;
        while (wb_sensor_read(sensor, &t, &lux) == 1)
            edges += wb_detector_push(&det, t, lux) != WB_EVENT_NONE;
        wb_sensor_close(sensor);
        benchmark::DoNotOptimize(edges);
    }
    state.SetItemsProcessed(state.iterations() * samplesPerHour);
    std::filesystem::remove(path);
}

}   // namespace

BENCHMARK(readAndJudgeOneHour)->Unit(benchmark::kMillisecond);
