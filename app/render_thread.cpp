#include "app/render_thread.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "scene/printable.h"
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

// A signal that ends the process: no temporary file outlives it, and an
// in-place write finishes first.
void onEndingSignal(int signal) {
    if (deferSignalDuringWrite(signal)) return;
    removeImageTemporary();
    progressLine.eraseNow();
    _exit(128 + signal);
}

// A fault (or abort): the temporary file goes, then the signal takes its
// default course (the handler is reset on entry), core dump and all.
void onFault(int signal) {
    removeImageTemporary();
    progressLine.eraseNow();
    raise(signal);
}

}  // namespace

bool runRenderStages(bool waitForWindow, const std::function<void()>& afterReading) {
    while (waitForWindow && !windowShown) sleepMilliseconds(windowPollMs);

    const uint32_t t0 = millisecondClock();
    std::printf("[reading data]\n");
    const bool sceneRead = readScene(dataFileName, renderWorkers);
    if (afterReading) afterReading();

    const uint32_t t1 = millisecondClock();
    std::printf("[raytracing]\n");
    std::fflush(stdout);
    progressLine.startRendering();
    prepareScene(renderWorkers);
    const bool complete = renderImage();
    progressLine.stopRendering();
    if (!complete) return false;

    const uint32_t t2 = millisecondClock();
    std::printf("[writing output]\n");
    premultiplyFrame();
    // A mistyped scene name must not turn a good picture into a black one:
    // without a scene, an existing file is kept.
    struct stat existing;
    const bool keep = !sceneFileOpened() && stat(imageFileName, &existing) == 0 && S_ISREG(existing.st_mode);
    if (keep) {
        std::fprintf(stderr, "%s: not written: the scene could not be read, so the existing file is kept\n",
                     printable(imageFileName).c_str());
    }
    const bool imageWritten = !keep && writeImage(imageFileName, imageWidth, imageHeight, frameBuffer);
    exitStatus = sceneRead && imageWritten ? 0 : 1;

    if (windowShown) {
        std::printf("[calling redisplay]\n");
        redisplayRequested = true;
    }

    const uint32_t t3 = millisecondClock();
    printTimings(t0, t1, t2, t3);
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
        // The work left takes as long per pixel as the work measured so far.
        if (p.workMeasured > 0 && row < p.height) {
            const double left = p.measuredMs / 1000.0 * p.workLeft / p.workMeasured;
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", about %.1f s left", left);
        }
    } else {
        const long long total = static_cast<long long>(p.width) * p.height;
        const int percent = total > 0 ? static_cast<int>(100LL * p.pixelsDone / total) : 0;
        std::snprintf(line, sizeof line, "pass %d×%d: %d%% of pixels, %.1f s", p.block, p.block, percent, seconds);
    }
    return line;
}

std::string fitToWidth(const std::string& line, int columns) {
    if (columns <= 0) return line;
    // One column is left free: a line that fills the last column wraps on
    // some terminals.
    const int room = columns - 1;
    int shown = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;  // inside a character
        if (shown == room) return line.substr(0, at);
        ++shown;
    }
    return line;
}

std::vector<double> antialiasingWork() {
    const Frame frame = definedFrame();
    std::vector<double> work(static_cast<size_t>(imageHeight), 0.0);
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            // A redone pixel costs about nine times what it cost before.
            if (differsFromNeighbours(frame, x, y)) {
                work[static_cast<size_t>(y)] += 1.0 + pixelRays[x][y].load(std::memory_order_relaxed);
            }
        }
    }
    return work;
}

namespace {

int terminalColumns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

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
    // Where the anti-aliasing pass was first seen: the base of the estimate,
    // with the work each row holds.
    bool sawAntialiasing = false;
    uint32_t baseMs = 0;
    int baseRow = 0;
    std::vector<double> workBefore;  // workBefore[y]: the work of the rows above y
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
            baseRow = std::clamp(p.row, 0, p.height);
            const std::vector<double> work = antialiasingWork();
            workBefore.assign(work.size() + 1, 0.0);
            for (size_t y = 0; y < work.size(); ++y) workBefore[y + 1] = workBefore[y] + work[y];
        }
        if (p.antialiasing) {
            const int row = std::clamp(p.row, baseRow, p.height);
            p.workMeasured = workBefore[static_cast<size_t>(row)] - workBefore[static_cast<size_t>(baseRow)];
            p.workLeft = workBefore.back() - workBefore[static_cast<size_t>(row)];
            p.measuredMs = elapsedMilliseconds(baseMs, now);
        }
        progressLine.show(fitToWidth(formatProgress(p), terminalColumns()));
    }
    lock.unlock();
    worker.join();
    return runExitStatus();
}

void installInterruptHandlers() {
    // A closed standard output never stops the work; a file-size limit makes
    // the write fail with EFBIG, reported, instead of killing us.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);

    struct sigaction ending = {};
    ending.sa_handler = onEndingSignal;
    sigfillset(&ending.sa_mask);
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                        SIGPOLL, SIGPWR, SIGSTKFLT}) {
        sigaction(s, &ending, nullptr);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &ending, nullptr);

    struct sigaction fault = {};
    fault.sa_handler = onFault;
    fault.sa_flags = SA_RESETHAND;
    sigemptyset(&fault.sa_mask);
    for (const int s : {SIGABRT, SIGTRAP, SIGSYS}) sigaction(s, &fault, nullptr);
        // The sanitizers report memory faults with handlers of their own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    for (const int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(s, &fault, nullptr);
#endif
}
