#include "app/render_thread.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/command_line.h"
#include "app/image_file.h"
#include "app/platform.h"
#include "app/png.h"
#include "app/render_loop.h"
#include "app/render_state.h"
#include "app/watch_loop.h"
#include "scene/scene_reader.h"
#include "trace/prepare.h"

namespace {

constexpr int windowPollMs = 100;
constexpr int progressPollMs = 200;
constexpr char eraseLine[] = "\r\033[K";

std::atomic<int> exitStatus{1};

// The batch progress line on standard error. It is shown only while the
// image is being rendered, and erased before the render thread prints its
// next line, so it never shares a line of the terminal with standard output.
class ProgressLine {
public:
    void setEnabled(bool enabled) { enabled_ = enabled; }

    void startRendering() {
        const std::lock_guard<std::mutex> lock(mutex_);
        rendering_ = true;
    }
    void stopRendering() {
        const std::lock_guard<std::mutex> lock(mutex_);
        rendering_ = false;
        if (shown_) std::fputs(eraseLine, stderr);
        shown_ = false;
    }
    void show(const std::string& line) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!enabled_ || !rendering_) return;
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        shown_ = true;
    }
    // For a signal handler: no locks, no stdio.
    void eraseNow() const {
        if (shown_) {
            [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, eraseLine, sizeof eraseLine - 1);
        }
    }

private:
    std::mutex mutex_;
    bool enabled_ = false;
    bool rendering_ = false;
    std::atomic<bool> shown_{false};
};

ProgressLine progressLine;

void premultiplyFrameBuffer() {
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            Color p = loadPixel(x, y);
            p.premultiply();
            storePixel(x, y, p);
        }
    }
}

void onInterrupt(int signal) {
    removeImageTemporary();
    progressLine.eraseNow();
    _exit(128 + signal);
}

}  // namespace

bool runRenderStages(bool waitForWindow, const std::function<void()>& afterReading) {
    while (waitForWindow && !windowShown) sleepMilliseconds(windowPollMs);

    const uint32_t t0 = millisecondClock();
    std::printf("[reading data]\n");
    const bool sceneRead = readScene(dataFileName);
    if (afterReading) afterReading();

    const uint32_t t1 = millisecondClock();
    std::printf("[raytracing]\n");
    std::fflush(stdout);
    progressLine.startRendering();
    prepareScene();
    const bool complete = renderImage();
    progressLine.stopRendering();
    if (!complete) return false;

    const uint32_t t2 = millisecondClock();
    std::printf("[writing output]\n");
    premultiplyFrameBuffer();
    const bool imageWritten = writeImage(imageFileName, imageWidth, imageHeight, frameBuffer);
    exitStatus = sceneRead && imageWritten ? 0 : 1;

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
    return true;
}

int runExitStatus() { return exitStatus; }

void startRenderThread(bool watch) {
    std::thread([watch] {
        if (watch) {
            watchAndRender(true);
        } else {
            runRenderStages(true);
        }
    }).detach();
}

std::string formatProgress(const ProgressState& p) {
    char line[160];
    const double seconds = p.elapsedMs / 1000.0;
    if (p.antialiasing) {
        const int row = p.row < 0 ? 0 : (p.row > p.height ? p.height : p.row);
        const int n = std::snprintf(line, sizeof line, "anti-aliasing: row %d of %d, %.1f s", row, p.height, seconds);
        // The rows left will take as long each as the rows measured so far.
        if (p.rowsMeasured > 0 && row < p.height) {
            const double left = p.measuredMs / 1000.0 * (p.height - row) / p.rowsMeasured;
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", about %.1f s left", left);
        }
    } else {
        const long long total = static_cast<long long>(p.width) * p.height;
        const int percent = total > 0 ? static_cast<int>(100LL * p.pixelsDone / total) : 0;
        std::snprintf(line, sizeof line, "pass %d×%d: %d%% of pixels, %.1f s", p.block, p.block, percent, seconds);
    }
    return line;
}

int runBatch() {
    progressLine.setEnabled(isatty(STDERR_FILENO) == 1);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        runRenderStages(false);
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_one();
    });
    const uint32_t start = millisecondClock();
    // Where the anti-aliasing pass was first seen: the base of the estimate.
    bool sawAntialiasing = false;
    uint32_t baseMs = 0;
    int baseRow = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!done.wait_for(lock, std::chrono::milliseconds(progressPollMs), [&] { return finished; })) {
        ProgressState p;
        const uint32_t now = millisecondClock();
        p.antialiasing = antialiasing;
        p.block = blockSize;
        p.row = currentRow;
        p.pixelsDone = pixelsDone;
        p.width = imageWidth;
        p.height = imageHeight;
        p.elapsedMs = elapsedMilliseconds(start, now);
        if (p.antialiasing && !sawAntialiasing) {
            sawAntialiasing = true;
            baseMs = now;
            baseRow = p.row < 0 ? 0 : p.row;
        }
        if (p.antialiasing) {
            p.rowsMeasured = p.row - baseRow;
            p.measuredMs = elapsedMilliseconds(baseMs, now);
        }
        progressLine.show(formatProgress(p));
    }
    lock.unlock();
    worker.join();
    return runExitStatus();
}

void installInterruptHandlers() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}
