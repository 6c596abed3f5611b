/*
 * Keeps a single status line on standard error during a render, and computes what the line says. A
 * mutex guards the enabled and rendering flags, so show and erase calls from different threads do
 * not interleave. lineShown is atomic so that the signal-time eraser can read it without taking
 * the lock. ProgressEstimate turns the shared render counters into a ProgressState. When it first
 * sees anti-aliasing, it snapshots the work on each row so that formatProgress can extrapolate the
 * time left.
 */
#include "app/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "render/render_loop.h"
#include "render/render_state.h"
#include "util/clock.h"

namespace {

// A carriage return followed by the erase-to-end-of-line escape, so the next output starts on a
// clean line.
constexpr char eraseLine[] = "\r\033[K";

std::mutex lineMutex;
bool lineEnabled = false;
bool lineRendering = false;
std::atomic<bool> lineShown{false};

}  // namespace

void enableProgressLine(bool enabled) {
    const std::lock_guard<std::mutex> lock(lineMutex);
    lineEnabled = enabled;
}

void progressLineRendering(bool rendering) {
    const std::lock_guard<std::mutex> lock(lineMutex);
    lineRendering = rendering;
    // When rendering ends, a shown line is erased and lineShown is cleared, so later output and
    // the signal eraser both see no line.
    if (!rendering && lineShown) std::fputs(eraseLine, stderr);
    if (!rendering) lineShown = false;
}

void showProgressLine(const std::string& line) {
    const std::lock_guard<std::mutex> lock(lineMutex);
    if (!lineEnabled || !lineRendering) return;
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    lineShown = true;
}

void eraseProgressLineNow() {
    if (lineShown) {
        // write(2) is async-signal-safe, unlike stdio and the mutex, and a short or failed write
        // is ignored. sizeof minus one leaves out the terminating NUL.
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, eraseLine, sizeof eraseLine - 1);
    }
}

std::string formatProgress(const ProgressState& p) {
    char line[160];
    const double seconds = p.elapsedMs / 1000.0;
    if (p.antialiasing) {
        // The row is clamped to 0..height, so the -1 held before the pass starts shows as row 0.
        const int row = p.row < 0 ? 0 : (p.row > p.height ? p.height : p.row);
        const int n = std::snprintf(line, sizeof line, "anti-aliasing: row %d of %d, %.1f s", row, p.height, seconds);
        // The work left takes as long per pixel as the work measured so far.
        if (p.workMeasured > 0 && row < p.height) {
            // Example: 3 s measured for 200 units of work, with 600 units left, gives about 9 s
            // left.
            const double left = p.measuredMs / 1000.0 * p.workLeft / p.workMeasured;
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", about %.1f s left", left);
        }
    } else {
        const long long total = static_cast<long long>(p.width) * p.height;
        // The multiplication is done in 64 bits, so 100 × pixelsDone cannot overflow int.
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
        // UTF-8 continuation bytes (10xxxxxx) do not start a character, so the multi-byte × counts
        // as one column.
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;  // inside a character
        // The cut falls at the start of the first character that does not fit, never inside one.
        if (shown == room) return line.substr(0, at);
        ++shown;
    }
    return line;
}

std::vector<double> antialiasingWork() {
    const Frame frame = imageFrame();
    std::vector<double> work(static_cast<size_t>(frame.height), 0.0);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // A redone pixel costs about nine times what it cost before.
            if (differsFromNeighbours(frame, x, y)) {
                // Each pixel's weight is one plus the rays recorded for it in the frame.
                work[static_cast<size_t>(y)] += 1.0 + frame.rays[frame.index(x, y)].load(std::memory_order_relaxed);
            }
        }
    }
    return work;
}

ProgressState ProgressEstimate::read(uint32_t now) {
    ProgressState p;
    p.antialiasing = antialiasing;
    p.block = blockSize;
    p.row = currentRow;
    p.pixelsDone = pixelsDone;
    p.width = imageWidth;
    p.height = imageHeight;
    p.elapsedMs = elapsedMilliseconds(start_, now);
    // On the first reading in the anti-aliasing pass, the current time and row become the base.
    // workBefore_ becomes a prefix sum with one more entry than there are rows. For example, work
    // {2,0,3} gives {0,2,2,5}.
    if (p.antialiasing && !sawAntialiasing_) {
        sawAntialiasing_ = true;
        baseMs_ = now;
        baseRow_ = std::clamp(p.row, 0, p.height);
        const std::vector<double> work = antialiasingWork();
        workBefore_.assign(work.size() + 1, 0.0);
        for (size_t y = 0; y < work.size(); ++y) workBefore_[y + 1] = workBefore_[y] + work[y];
    }
    if (p.antialiasing) {
        // Clamping to baseRow_ keeps the measured work from going negative. With work {2,0,3},
        // base row 0 and current row 2, the measured work is 2 and the work left is 3.
        const int row = std::clamp(p.row, baseRow_, p.height);
        p.workMeasured = workBefore_[static_cast<size_t>(row)] - workBefore_[static_cast<size_t>(baseRow_)];
        p.workLeft = workBefore_.back() - workBefore_[static_cast<size_t>(row)];
        p.measuredMs = elapsedMilliseconds(baseMs_, now);
    }
    return p;
}
