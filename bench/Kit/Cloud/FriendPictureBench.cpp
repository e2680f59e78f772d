// What hostile pictures from the service cost to refuse, beside a picture that decodes.

#include "Kit/Cloud/FriendPicture.h"
#include "tests/Kit/Cloud/PngChunks.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray picture(const PngChunks::Chunk& header, std::uint64_t zeros)
{
    return PngChunks::file({header, {"IDAT", PngChunks::deflatedZeros(zeros)}, {"IEND", {}}});
}

void decode(benchmark::State& state, const QByteArray& data)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FriendPicture::image(data, FriendPicture::thumbnailSide));
    state.counters["bytes"] = double(data.size());
}

// Some 2 MiB of compressed zeros behind a 4096 × 4096 header: about 2 GB once inflated.
void BM_CompressedZeros(benchmark::State& state)
{
    static const QByteArray data = picture(PngChunks::header(4096, 4096, 8, 6), 2'000'000'000);
    decode(state, data);
}
BENCHMARK(BM_CompressedZeros)->Unit(benchmark::kMillisecond);

// 130 KB of 16-bit samples, refused from its header.
void BM_SixteenBitLargest(benchmark::State& state)
{
    static const QByteArray data = picture(PngChunks::header(4096, 4096, 16, 6), 4096ull * (1 + 4096 * 8));
    decode(state, data);
}
BENCHMARK(BM_SixteenBitLargest)->Unit(benchmark::kMillisecond);

// The largest picture that decodes, for comparison.
void BM_EightBitLargest(benchmark::State& state)
{
    static const QByteArray data = picture(PngChunks::header(4096, 4096, 8, 6), 4096ull * (1 + 4096 * 4));
    decode(state, data);
}
BENCHMARK(BM_EightBitLargest)->Unit(benchmark::kMillisecond);

}   // namespace
