/*
 * Renders the image in two phases over shared render state. Progressive passes first fill the
 * frame buffer from coarse to fine. An anti-aliasing pass then resamples only the pixels that
 * differ from a neighbour. A primary ray is built by interpolating the image plane's four corners,
 * first down the image to a row and then across that row, and is then traced. currentRow,
 * blockSize, pixelsDone and antialiasing are updated as the work proceeds, and ProgressEstimate
 * reads them.
 */
#include "app/render_loop.h"

#include <algorithm>

#include "app/render_state.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"

namespace {

// The first pass computes one pixel of every block of this size.
constexpr int firstBlockSize = 8;
// Anti-aliasing samples sit at −0.5, −0.5 + 1/3 and −0.5 + 2/3 of a pixel.
constexpr double sampleStart = -0.5;
constexpr double sampleStep = 0.3333333333333333;

// The two ends of an image row (or sub-row) on the image rectangle:
// interpolated between the first row's corners and the last row's.
struct RowEnds {
    Vector start;
    Vector end;
};

// py runs from 0, the row between corners 0 and 1, to imageHeight−1, the row between corners 3 and
// 2; fractional values give sub-rows.
RowEnds rowAt(double py) {
    const double t = py / (imageHeight - 1);
    return RowEnds{imagePlane.corner3 * t + imagePlane.corner0 * (1 - t),
                   imagePlane.corner2 * t + imagePlane.corner1 * (1 - t)};
}

// px 0 lands on row.start and imageWidth−1 on row.end. The direction is taken from eye, while the
// ray starts at origin.
Ray rayThrough(const Vector& origin, const RowEnds& row, double px) {
    const double s = px / (imageWidth - 1);
    const Vector p = row.end * s + row.start * (1 - s);
    Vector direction = p - eye;
    direction.normalize();
    return Ray{direction, origin};
}

Color shoot(const Vector& origin, const RowEnds& row, double px) {
    Color c;
    c = trace(rayThrough(origin, row, px), 1, -1).color;
    return c;
}

void progressivePasses(const Vector& origin) {
    RowEnds row;
    for (;;) {
        const int step = blockSize;
        for (int y = 0; y < imageHeight; y += step) {
            for (int x = 0; x < imageWidth; x += step) {
                // Each pass skips the pixels an earlier pass already stored, so across all passes
                // every grid pixel is computed once.
                if (!passComputes(step, x, y)) continue;
                // The row ends are recomputed only when y changes, and currentRow also serves as
                // the progress row.
                if (y != currentRow) {
                    currentRow = y;
                    row = rowAt(y);
                }
                storePixel(x, y, shoot(origin, row, x));
                ++pixelsDone;
            }
        }
        // Halving from 8 gives passes of 8, 4, 2 and 1. blockSize changes only after a whole pass
        // finishes.
        if (step == 1) return;
        blockSize = step / 2;
    }
}

bool differsFromNeighbours(int x, int y) {
    const Color reference = loadPixel(x, y);
    // The 3×3 neighbourhood is clipped at the image edges. The comparison is exact equality, so
    // any difference at all marks the pixel.
    for (int ny = std::max(y - 1, 0); ny < std::min(imageHeight, y + 2); ++ny) {
        for (int nx = std::max(x - 1, 0); nx < std::min(imageWidth, x + 2); ++nx) {
            if (!(loadPixel(nx, ny) == reference)) return true;
        }
    }
    return false;
}

void antialiasingPass(const Vector& origin) {
    blockSize = 1;
    antialiasing = true;
    // Set to −1 so that the first redone pixel sets up its sub-rows. After the loop it becomes
    // imageHeight, which the progress line treats as the last row.
    currentRow = -1;
    RowEnds subRows[3];
    Color samples[9];
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            if (!differsFromNeighbours(x, y)) continue;
            if (y != currentRow) {
                currentRow = y;
                double py = y + sampleStart;
                // For y = 10, the sub-rows are at 9.5, about 9.833 and about 10.167.
                for (int k = 0; k < 3; ++k) {
                    subRows[k] = rowAt(py);
                    py = py + sampleStep;
                }
            }
            for (int k = 0; k < 3; ++k) {
                double px = x + sampleStart;
                for (int j = 0; j < 3; ++j) {
                    // samples is indexed j*3+k, with j across and k down; averageSamples reads it
                    // with the same indexing.
                    samples[j * 3 + k] = shoot(origin, subRows[k], px);
                    px = px + sampleStep;
                }
            }
            storePixel(x, y, averageSamples(samples));
            ++pixelsDone;
        }
    }
    currentRow = imageHeight;
}

}  // namespace

bool passComputes(int block, int x, int y) {
    // A pixel is on block b's grid when both of its coordinates are multiples of b. After the
    // first pass, only grid points with bit b set in x or y are computed, which are the ones the
    // coarser pass missed. For example, with b = 4, (4,0) is computed, but (8,0) is skipped
    // because the 8-pass already did it.
    if (x % block != 0 || y % block != 0) return false;
    return block == firstBlockSize || (x & block) != 0 || (y & block) != 0;
}

// Computes an alpha-weighted mean: each color is weighted by its alpha and divided by the alpha
// total, while the alpha itself is the plain mean. When the total alpha is zero, the result is
// black rather than a division by zero.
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

// A primary ray from the eye through any image point; fractional coordinates are allowed.
Ray primaryRay(double px, double py) { return rayThrough(eye, rowAt(py), px); }

void renderImage() {
    const Vector origin = eye;
    progressivePasses(origin);
    antialiasingPass(origin);
}
