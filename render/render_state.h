#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "math/color.h"

// The image being rendered and how far the render has got: written by the
// render thread, read by the preview window on the main thread. The flags
// and counters are atomics and pixels are accessed through loadPixel and
// storePixel, so the two threads never race.

// The smallest and the largest picture side.
constexpr int minPictureSide = 2;
constexpr int maxPictureSide = 16384;
constexpr int defaultImageSize = 300;

extern int imageWidth;
extern int imageHeight;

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

// Counts the renders started (glimmer --watch renders again and again); the
// preview starts its redrawing afresh when it changes.
extern std::atomic<unsigned> renderGeneration;

// Where a picture's pixels are: pixel (x, y), column x and row y, at
// pixels[x · stride + y] (column by column, the stride being the
// picture's height); and what each cost when a progressive pass computed it
// (the rays traced for it, every primary, shadow, mirror and refracted ray,
// at most 65535), laid out alike: the progress line's estimate of the
// anti-aliasing pass weighs the pixels it will redo by it.
struct Frame {
    Color* pixels;
    std::atomic<uint16_t>* rays;
    int stride;
    int width;
    int height;
    size_t index(int x, int y) const { return static_cast<size_t>(x) * static_cast<size_t>(stride) + y; }
};

// The picture's frame: buffers sized to the picture, made by setImageSize
// (a picture costs only what it holds; none is made before one is asked
// for).
Frame imageFrame();

// Sets the picture's size and makes its buffers, black. False, with nothing
// changed, when there is no memory for them. Only while nothing renders or
// draws.
bool setImageSize(int width, int height);

// The memory a picture of this size needs: its frame and ray counts, and
// the rows the render and the encoders keep.
size_t pictureBufferBytes(int width, int height);

// Stores a colour exactly as given (callers hand over colours that went
// through the clamping assignment).
void storePixel(const Frame& frame, int x, int y, const Color& c);
Color loadPixel(const Frame& frame, int x, int y);
// The same in the picture's frame.
void storePixel(int x, int y, const Color& c);
Color loadPixel(int x, int y);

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
