// render_bench <scene> <resolution> [linear] [rows <first> <count>]
//
// Reads a scene and renders it as glimmer does (all passes and the
// anti-aliasing), or only the given rows with one ray per pixel, through the
// hierarchy or (with "linear") through the linear search. Prints one line of
// key=value figures for scripts/bench.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/render_driver.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "trace/trace_counts.h"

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
    if (!setImageSize(std::atoi(argv[2]), std::atoi(argv[2]))) return 1;
    const char* threads = std::getenv("GLIMMER_THREADS");
    RenderJob job;
    job.sceneFile = argv[1];
    job.workers = threads != nullptr && std::atoi(threads) > 0 ? std::atoi(threads) : 1;
    job.prepare = !linear;
    RenderHooks hooks;
    double checksum = 0.0;
    if (firstRow >= 0) {
        hooks.passes = [&] {
            for (int y = firstRow; y < firstRow + rowCount && y < imageHeight; ++y) {
                for (int x = 0; x < imageWidth; ++x) checksum += trace(primaryRay(x, y), 1, -1).color.r;
            }
            return true;
        };
    }
    // No reporter is installed: the render's console lines and warnings are
    // dropped, and only the figures are printed.
    const RenderOutcome outcome = renderScene(job, hooks);
    if (!outcome.sceneRead) return 1;
    const double seconds = outcome.times.renderMs / 1000.0;
    std::fprintf(stderr,
                 "objects=%d read_ms=%.2f build_ms=%.2f render_s=%.4f rays=%llu rays_per_s=%.0f checksum=%.17g\n",
                 objectCount, outcome.times.readMs, outcome.times.prepareMs, seconds,
                 static_cast<unsigned long long>(traceCounts().rays), traceCounts().rays / seconds, checksum);
    return 0;
}
