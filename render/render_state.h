#pragma once

#include <atomic>
#include <cstdint>

#include "math/color.h"

// The image being rendered and how far the render has got: written by the
// render thread, read by the preview window on the main thread. The flags
// and counters are atomics and pixels are accessed through loadPixel and
// storePixel, so the two threads never race.

constexpr int maxImageSize = 900;
constexpr int defaultImageSize = 300;

extern int imageWidth;
extern int imageHeight;

// frameBuffer[x][y]: column x (0 = left), row y (0 = top). Constructed at
// start-up in zero-filled storage (see scene/startup_table.h).
extern Color (&frameBuffer)[maxImageSize][maxImageSize];

// How many threads renderImage uses: 1 (the render thread alone) unless
// set before rendering starts.
constexpr int maxRenderWorkers = 256;
extern int renderWorkers;

extern std::atomic<bool> windowShown;   // set by every drawing of the preview
extern std::atomic<int> blockSize;      // 8, 4, 2, 1, then 1 while anti-aliasing
extern std::atomic<int> currentRow;     // row of the pixel last started
extern std::atomic<bool> antialiasing;  // the progressive passes are over
extern std::atomic<int> pixelsDone;     // pixels computed so far
// The render thread asks for one more drawing of the finished image; the
// preview's idle callback passes the request on to the window toolkit.
extern std::atomic<bool> redisplayRequested;

// What each pixel cost when a progressive pass computed it: the rays traced
// for it (every primary, shadow, mirror and refracted ray), at most 65535.
// The progress line's estimate of the anti-aliasing pass weighs the pixels
// it will redo by it. pixelRays[x][y].
extern std::atomic<uint16_t> pixelRays[maxImageSize][maxImageSize];

// Counts the renders started (glimmer --watch renders again and again); the
// preview starts its redrawing afresh when it changes.
extern std::atomic<unsigned> renderGeneration;

// A frame buffer laid out as frameBuffer is (pixels[x][y]) and the size of
// the image in it.
struct Frame {
    Color (*pixels)[maxImageSize];
    int width;
    int height;
};

// frameBuffer at the image's size.
Frame imageFrame();

// Stores a colour exactly as given (callers hand over colours that went
// through the clamping assignment), in frameBuffer or another.
void storePixel(int x, int y, const Color& c, Color (*pixels)[maxImageSize] = frameBuffer);
Color loadPixel(int x, int y, Color (*pixels)[maxImageSize] = frameBuffer);

// Multiplies every pixel of the image by its alpha (Color::premultiply), as
// the finished picture is written.
void premultiplyFrame();

// Back to the start-up state: 300 × 300, one worker, black frame buffer,
// first pass, nothing done.
void resetRenderState();

// Ready for another render of the same size: a black frame buffer, the
// first pass, nothing done, and a new render generation. Only while no
// render worker runs.
void restartRender();
