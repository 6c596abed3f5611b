#pragma once

#include "math/color.h"
#include "render/camera.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "trace/ray.h"

// Renders the whole image into the frame buffer: four progressive passes
// that compute one pixel per 8×8, 4×4, 2×2 and 1×1 block (each skipping the
// pixels earlier passes computed), then an anti-aliasing pass that renders
// again, with nine rays, every pixel that differs from a neighbour. Uses
// renderWorkers threads (the calling one among them); the image is the
// same, byte for byte, for every number of workers. Returns false when the
// render was stopped (see requestTraceStop) before it was complete. The
// progress state (blockSize, currentRow, antialiasing, pixelsDone) follows
// it.
bool renderImage(const Camera& camera, const Frame& frame);

// Only the progressive passes down to blocks of `finestBlock` (8, 4, 2 or
// 1), without anti-aliasing: a quick picture while a camera is moved by
// hand. False when stopped before its end.
bool renderEarlyPasses(const Camera& camera, const Frame& frame, int finestBlock);

// Rows [firstRow, endRow) of the progressive pass of this block size, on
// the calling thread: the page renders a camera moved by hand in slices,
// returning to its event loop between them.
void renderPassRows(const Camera& camera, const Frame& frame, int block, int firstRow, int endRow);

// The same through the scene's eye and image rectangle into the
// frame buffer.
bool renderImage();

// Whether the progressive pass with this block size computes pixel (x, y):
// the first pass every pixel on its grid, each later pass the pixels on its
// grid that are not on the previous, coarser one.
bool passComputes(int block, int x, int y);

// Called after each row a render computes, by the worker that computed it
// (so it must be safe to call from any worker), when set: the web page's
// render shows its progress from there. Null by default.
using RowObserver = void (*)();
void observeRows(RowObserver observer);

// The ray from the scene's eye through pixel position (px, py) of an image
// of imageWidth × imageHeight pixels, as the passes shoot it.
Ray primaryRay(double px, double py);

// Pixel (x, y) of a width × height picture seen through `camera`, exactly as
// the passes compute it (one ray), and as the anti-aliasing pass computes
// it again (nine rays). A picture's pixels, whichever renders them.
Color passPixel(const Camera& camera, int width, int height, int x, int y);
Color antialiasedPixel(const Camera& camera, int width, int height, int x, int y);

// Whether pixel (x, y) differs from any of its up to eight neighbours: the
// anti-aliasing pass renders such pixels again.
bool differsFromNeighbours(const Frame& frame, int x, int y);

// The alpha-weighted mean of nine samples, sample[j][k] being element
// j·3 + k. Nine samples of weight 0 give a black pixel of weight 0.
Color averageSamples(const Color samples[9]);
