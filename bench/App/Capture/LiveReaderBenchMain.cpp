// The benchmark's main installs the thread cap first, as the program's main does.

#include "Platform/Vision/ThreadCap.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    Platform::ThreadCap::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
