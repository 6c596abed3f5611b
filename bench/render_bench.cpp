// render_bench <scene> <resolution> [linear] [rows <first> <count>]
//
// Reads a scene and renders it as glimmer does (all passes and the
// anti-aliasing), or only the given rows with one ray per pixel, through the
// hierarchy or (with "linear") through the linear search. Prints one line of
// key=value figures for scripts/bench.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/render_loop.h"
#include "app/render_state.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "trace/nearest.h"
#include "trace/prepare.h"
#include "trace/trace.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_bench <scene> <resolution> [linear] [rows <first> <count>]\n");
        return 2;
    }
    bool linear = false;
    int firstRow = -1, rowCount = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "linear") == 0) linear = true;
        if (std::strcmp(argv[i], "rows") == 0 && i + 2 < argc) {
            firstRow = std::atoi(argv[i + 1]);
            rowCount = std::atoi(argv[i + 2]);
            i += 2;
        }
    }
    imageWidth = imageHeight = std::atoi(argv[2]);
    std::string note;
    renderWorkers = renderWorkerCount(std::getenv("GLIMMER_THREADS"), 1, note);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const auto readStart = std::chrono::steady_clock::now();
    if (!readScene(argv[1], renderWorkers)) return 1;
    const double readMs = 1000.0 * secondsSince(readStart);

    double buildMs = 0.0;
    if (!linear) {
        const auto start = std::chrono::steady_clock::now();
        prepareScene(renderWorkers);
        buildMs = 1000.0 * secondsSince(start);
    }
    const auto start = std::chrono::steady_clock::now();
    double checksum = 0.0;
    if (firstRow >= 0) {
        for (int y = firstRow; y < firstRow + rowCount && y < imageHeight; ++y) {
            for (int x = 0; x < imageWidth; ++x) checksum += trace(primaryRay(x, y), 1, -1).color.r;
        }
    } else {
        renderImage();
    }
    const double seconds = secondsSince(start);
    std::fprintf(stderr,
                 "objects=%d read_ms=%.2f build_ms=%.2f render_s=%.4f rays=%llu rays_per_s=%.0f checksum=%.17g\n",
                 objectCount, readMs, buildMs, seconds, static_cast<unsigned long long>(raysTraced()),
                 raysTraced() / seconds, checksum);
    return 0;
}
