// Hostile textures, timed: what a decode of a file made to take long costs
// now that decoding is bounded by its work. Each is made here, not read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/hostile_textures.h"
#include "scene/bitmap.h"
#include "scene/texture_decoders.h"

namespace {

void decode(benchmark::State& state, const std::string& data) {
    for (auto _ : state) {
        Bitmap out;
        const DecodeResult r = decodeTexture(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
        benchmark::DoNotOptimize(r.status);
        std::free(out.pixels);
    }
}

// 495 repeated refinement scans at 2048²: refused at the first repeat.
void BM_JpegRepeatedScans(benchmark::State& state) {
    decode(state, withLastScanRepeated(makeJpeg(2048, 2048, JpegScans::progressive), 495));
}
BENCHMARK(BM_JpegRepeatedScans)->Unit(benchmark::kMillisecond);

// The same picture without the repeats, for scale.
void BM_JpegProgressive(benchmark::State& state) { decode(state, makeJpeg(2048, 2048, JpegScans::progressive)); }
BENCHMARK(BM_JpegProgressive)->Unit(benchmark::kMillisecond);

// 100 million runs (200 MB) past a 1 × 1 picture's row.
void BM_BitmapRunsPastTheRow(benchmark::State& state) { decode(state, runsPastTheRow(100'000'000)); }
BENCHMARK(BM_BitmapRunsPastTheRow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
