#include "render/render_loop.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "render/render_state.h"
#include "render/render_workers.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "trace/trace_counts.h"

namespace {

// The first pass computes one pixel of every block of this size.
constexpr int firstBlockSize = 8;
// Anti-aliasing samples sit at −0.5, −0.5 + 1/3 and −0.5 + 2/3 of a pixel.
constexpr double sampleStart = -0.5;
constexpr double sampleStep = 0.3333333333333333;

std::atomic<RowObserver> rowObserver{nullptr};

void rowFinished() {
    if (const RowObserver observer = rowObserver.load(std::memory_order_relaxed)) observer();
}

// The two ends of an image row (or sub-row) on the image rectangle:
// interpolated between the first row's corners and the last row's.
struct RowEnds {
    Vector start;
    Vector end;
};

// What the passes share: where they look from and where they draw.
struct View {
    const Camera& camera;
    const Frame& frame;
};

RowEnds rowAt(const View& v, double py) {
    const ImagePlane& plane = v.camera.plane;
    const double t = py / (v.frame.height - 1);
    return RowEnds{plane.corner3 * t + plane.corner0 * (1 - t), plane.corner2 * t + plane.corner1 * (1 - t)};
}

Ray rayThrough(const View& v, const RowEnds& row, double px) {
    const double s = px / (v.frame.width - 1);
    const Vector p = row.end * s + row.start * (1 - s);
    Vector direction = p - v.camera.eye;
    direction.normalize();
    return Ray{direction, v.camera.eye};
}

Color shoot(const View& v, const RowEnds& row, double px) {
    return clamped(trace(rayThrough(v, row, px), 1, -1).color);
}

// Hands out the rows of a pass in increasing order and keeps currentRow at
// the topmost row still being computed (a row handed out is being computed
// until its worker asks for the next one).
class RowDispenser {
public:
    RowDispenser(int first, int step, int end, int workers)
        : next_(first), step_(step), end_(end), working_(static_cast<size_t>(workers), idle) {}

    // The worker's next row (its previous one is finished), or -1 when the
    // pass has no rows left. `hasWork` says whether a row needs computing.
    template <typename HasWork>
    int next(int worker, const HasWork& hasWork) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (traceStopRequested()) next_ = end_;
        while (next_ < end_ && !hasWork(next_)) next_ += step_;
        int row = -1;
        if (next_ < end_) {
            row = next_;
            next_ += step_;
        }
        working_[static_cast<size_t>(worker)] = row < 0 ? idle : row;
        const int topmost = *std::min_element(working_.begin(), working_.end());
        // Between passes nobody works: the mark stays on the last row.
        if (topmost != idle) currentRow = topmost;
        return row;
    }

private:
    static constexpr int idle = std::numeric_limits<int>::max();
    std::mutex mutex_;
    int next_;
    const int step_;
    const int end_;
    std::vector<int> working_;
};

// Whether the pass with this block size computes any pixel of row y: if any,
// the row's first pixel or, on a row of the coarser grid, its second.
bool rowHasWork(int block, int y, int width) {
    return passComputes(block, 0, y) || (block < width && passComputes(block, block, y));
}

// Every pixel of a pass depends on nothing but the scene, so the rows may be
// computed in any order by any number of workers. A stopped render hands out
// no more rows (the traces of the one under way return at once).
void progressivePasses(const View& v, int workers, int finestBlock) {
    const Frame& f = v.frame;
    for (;;) {
        const int step = blockSize;
        RowDispenser rows(0, step, f.height, workers);
        onWorkers(workers, [&](int worker) {
            for (int y; (y = rows.next(worker, [&](int row) { return rowHasWork(step, row, f.width); })) >= 0;) {
                const RowEnds row = rowAt(v, y);
                int done = 0;
                for (int x = 0; x < f.width; x += step) {
                    if (!passComputes(step, x, y)) continue;
                    const uint64_t raysBefore = threadTraceCounts().rays;
                    storePixel(f, x, y, shoot(v, row, x));
                    const uint64_t rays = threadTraceCounts().rays - raysBefore;
                    f.rays[f.index(x, y)].store(static_cast<uint16_t>(std::min<uint64_t>(rays, UINT16_MAX)),
                                                std::memory_order_relaxed);
                    ++done;
                }
                pixelsDone += done;
                rowFinished();
            }
        });
        if (step <= finestBlock || traceStopRequested()) return;
        blockSize = step / 2;
    }
}

// The three rows of anti-aliasing samples of pixel row y.
void sampleRows(const View& v, int y, RowEnds subRows[3]) {
    double py = y + sampleStart;
    for (int k = 0; k < 3; ++k) {
        subRows[k] = rowAt(v, py);
        py = py + sampleStep;
    }
}

Color antialiasedPixel(const View& v, const RowEnds subRows[3], int x) {
    Color samples[9];
    for (int k = 0; k < 3; ++k) {
        double px = x + sampleStart;
        for (int j = 0; j < 3; ++j) {
            samples[j * 3 + k] = shoot(v, subRows[k], px);
            px = px + sampleStep;
        }
    }
    return averageSamples(samples);
}

// The anti-aliasing pass replaces pixels in place, and the decision for
// (x, y) reads its eight neighbours: those above and to the left already
// replaced, itself, (x+1, y) and the row below not yet. Done as a wavefront,
// every pixel sees what the one-pixel-at-a-time order shows it: row y starts
// pixel x only once row y−1 has finished pixel x+1 (its whole row, at the
// right edge). Row y−1 can then no longer touch anything (x, y) reads, and
// row y+1 has not reached x−1, which waits for row y to finish x. Each row's
// progress is published with release and read with acquire ordering, so the
// replaced pixels are seen.
void antialiasingPass(const View& v, int workers) {
    const Frame& f = v.frame;
    blockSize = 1;
    antialiasing = true;
    currentRow = -1;
    std::vector<std::atomic<int>> finished(static_cast<size_t>(f.height));
    for (std::atomic<int>& row : finished) row.store(0, std::memory_order_relaxed);
    RowDispenser rows(0, 1, f.height, workers);
    onWorkers(workers, [&](int worker) {
        for (int y; (y = rows.next(worker, [](int) { return true; })) >= 0;) {
            RowEnds subRows[3];
            bool subRowsReady = false;
            int done = 0;
            for (int x = 0; x < f.width; ++x) {
                if (y > 0) {
                    // A stopped render's rows end early: nobody waits for them.
                    const int needed = std::min(x + 2, f.width);
                    const std::atomic<int>& above = finished[static_cast<size_t>(y - 1)];
                    while (above.load(std::memory_order_acquire) < needed && !traceStopRequested()) {
                        std::this_thread::yield();
                    }
                    if (traceStopRequested()) break;
                }
                if (differsFromNeighbours(f, x, y)) {
                    if (!subRowsReady) {
                        sampleRows(v, y, subRows);
                        subRowsReady = true;
                    }
                    storePixel(f, x, y, antialiasedPixel(v, subRows, x));
                    ++done;
                }
                finished[static_cast<size_t>(y)].store(x + 1, std::memory_order_release);
            }
            pixelsDone += done;
            rowFinished();
        }
    });
    currentRow = f.height;
}

}  // namespace

bool passComputes(int block, int x, int y) {
    if (x % block != 0 || y % block != 0) return false;
    return block == firstBlockSize || (x & block) != 0 || (y & block) != 0;
}

bool differsFromNeighbours(const Frame& f, int x, int y) {
    const Color reference = loadPixel(f, x, y);
    for (int ny = std::max(y - 1, 0); ny < std::min(f.height, y + 2); ++ny) {
        for (int nx = std::max(x - 1, 0); nx < std::min(f.width, x + 2); ++nx) {
            if (!(loadPixel(f, nx, ny) == reference)) return true;
        }
    }
    return false;
}

Color averageSamples(const Color samples[9]) {
    double A = 0.0, R = 0.0, G = 0.0, B = 0.0;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            const Color& s = samples[j * 3 + k];
            A = A + s.alpha;
            R = R + s.alpha * s.r;
            G = G + s.alpha * s.g;
            B = B + s.alpha * s.b;
        }
    }
    const double mean = A / 9;
    const double w = 9 * mean;
    if (w == 0.0) return Color(0.0, 0.0, 0.0, mean);
    return Color(R / w, G / w, B / w, mean);
}

Ray primaryRay(double px, double py) {
    // The picture's size is all a ray needs of the frame: its buffers are
    // neither made nor locked for it.
    const Camera camera{eye, imagePlane};
    const Frame frame{nullptr, nullptr, imageHeight, imageWidth, imageHeight};
    const View v{camera, frame};
    return rayThrough(v, rowAt(v, py), px);
}

Color passPixel(const Camera& camera, int width, int height, int x, int y) {
    const Frame frame{nullptr, nullptr, height, width, height};
    const View v{camera, frame};
    return shoot(v, rowAt(v, y), x);
}

Color antialiasedPixel(const Camera& camera, int width, int height, int x, int y) {
    const Frame frame{nullptr, nullptr, height, width, height};
    const View v{camera, frame};
    RowEnds subRows[3];
    sampleRows(v, y, subRows);
    return antialiasedPixel(v, subRows, x);
}

void observeRows(RowObserver observer) { rowObserver = observer; }

bool renderImage(const Camera& camera, const Frame& frame) {
    const View v{camera, frame};
    const int workers = renderWorkerCount();
    progressivePasses(v, workers, 1);
    if (!traceStopRequested()) antialiasingPass(v, workers);
    return !traceStopRequested();
}

void renderPassRows(const Camera& camera, const Frame& frame, int block, int firstRow, int endRow) {
    const View v{camera, frame};
    blockSize = block;
    for (int y = std::max(firstRow, 0); y < std::min(endRow, frame.height); ++y) {
        if (!rowHasWork(block, y, frame.width)) continue;
        currentRow = y;
        const RowEnds row = rowAt(v, y);
        int done = 0;
        for (int x = 0; x < frame.width; x += block) {
            if (!passComputes(block, x, y)) continue;
            storePixel(frame, x, y, shoot(v, row, x));
            ++done;
        }
        pixelsDone += done;
    }
}

bool renderEarlyPasses(const Camera& camera, const Frame& frame, int finestBlock) {
    const View v{camera, frame};
    progressivePasses(v, renderWorkerCount(), finestBlock);
    return !traceStopRequested();
}

bool renderImage() { return renderImage(Camera{eye, imagePlane}, imageFrame()); }
