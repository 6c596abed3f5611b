#include "app/render_thread.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "app/command_line.h"
#include "app/platform.h"
#include "app/ppm.h"
#include "app/render_loop.h"
#include "app/render_state.h"
#include "scene/scene_reader.h"
#include "trace/prepare.h"

namespace {

constexpr int windowPollMs = 100;
constexpr int progressPollMs = 200;

void premultiplyFrameBuffer() {
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            Color p = loadPixel(x, y);
            p.premultiply();
            storePixel(x, y, p);
        }
    }
}

}  // namespace

RenderReport runRenderStages(bool waitForWindow) {
    RenderReport report;
    while (waitForWindow && !windowShown) sleepMilliseconds(windowPollMs);

    const uint32_t t0 = millisecondClock();
    std::printf("[reading data]\n");
    report.sceneRead = readScene(dataFileName);

    const uint32_t t1 = millisecondClock();
    std::printf("[raytracing]\n");
    prepareScene();
    renderImage();

    const uint32_t t2 = millisecondClock();
    std::printf("[writing output]\n");
    premultiplyFrameBuffer();
    report.imageWritten = writePPM(imageFileName, imageWidth, imageHeight, frameBuffer);

    if (windowShown) {
        std::printf("[calling redisplay]\n");
        redisplayRequested = true;
    }

    const uint32_t t3 = millisecondClock();
    std::printf("[printing time status]\n");
    std::printf(" Completed everything including I/O in %s seconds.\n",
                formatSeconds(elapsedMilliseconds(t0, t3)).c_str());
    std::printf(" Completed rendering in %s seconds\n", formatSeconds(elapsedMilliseconds(t1, t2)).c_str());
    std::printf("[exiting thread]\n");
    std::fflush(stdout);
    return report;
}

void startRenderThread() {
    std::thread([] { runRenderStages(true); }).detach();
}

std::string formatProgress(int block, bool inAntialiasing, int row, int done, int width, int height,
                           uint32_t elapsedMs) {
    char line[160];
    const std::string seconds = formatSeconds(elapsedMs);
    if (inAntialiasing) {
        const int shownRow = row < 0 ? 0 : (row > height ? height : row);
        std::snprintf(line, sizeof line, "anti-aliasing: row %d of %d, %s s", shownRow, height, seconds.c_str());
    } else {
        const long long total = static_cast<long long>(width) * height;
        const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 0;
        std::snprintf(line, sizeof line, "pass %d×%d: %d%% of pixels, %s s", block, block, percent,
                      seconds.c_str());
    }
    return line;
}

int runBatch() {
    RenderReport report;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        report = runRenderStages(false);
        finished = true;
    });
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const uint32_t start = millisecondClock();
    while (!finished) {
        if (showProgress) {
            const std::string line = formatProgress(blockSize, antialiasing, currentRow, pixelsDone, imageWidth,
                                                    imageHeight, elapsedMilliseconds(start, millisecondClock()));
            std::fprintf(stderr, "\r%s\033[K", line.c_str());
        }
        sleepMilliseconds(progressPollMs);
    }
    worker.join();
    if (showProgress) std::fprintf(stderr, "\r\033[K");
    return report.sceneRead && report.imageWritten ? 0 : 1;
}
