// The benchmark's main loads the vision module first, as the program does on its first camera
// session: its loop backend, which the read caps depend on, is then in place for every OpenCV loop.

#include "Platform/Vision/VisionLoader.h"

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!Platform::VisionLoader::shared().module()) {
        std::fprintf(stderr, "%s\n", qPrintable(Platform::VisionLoader::shared().error()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
