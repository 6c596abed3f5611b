#include "render/render_state.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "util/startup_table.h"

int imageWidth = defaultImageSize;
int imageHeight = defaultImageSize;

namespace {

StartupTable<Color[maxImageSize][maxImageSize]> frameStorage;
std::atomic<uint16_t> fixedRays[maxImageSize][maxImageSize];

// A larger picture's own buffers, sized to it.
std::vector<Color> largePixels;
std::unique_ptr<std::atomic<uint16_t>[]> largeRays;
int largeWidth = 0;
int largeHeight = 0;

bool fitsTheFixedBuffer(int width, int height) { return width <= maxImageSize && height <= maxImageSize; }

// What the render and the encoders keep per pixel row besides the frame:
// the anti-aliasing pass's progress per row, an encoded row of text.
constexpr size_t bytesPerRow = sizeof(std::atomic<int>);
constexpr size_t encodedBytesPerPixel = 12;

}  // namespace

Color (&frameBuffer)[maxImageSize][maxImageSize] = frameStorage.table();

int renderWorkers = 1;

std::atomic<bool> windowShown{false};
std::atomic<int> blockSize{8};
std::atomic<int> currentRow{-1};
std::atomic<bool> antialiasing{false};
std::atomic<int> pixelsDone{0};
std::atomic<bool> redisplayRequested{false};
std::atomic<unsigned> renderGeneration{0};

namespace {

// Relaxed atomic accesses of one component (the compilers' generic atomic
// built-ins: the C++ library of the web build has no std::atomic_ref).
void storeComponent(double& target, double value) { __atomic_store(&target, &value, __ATOMIC_RELAXED); }
double loadComponent(double& source) {
    double value;
    __atomic_load(&source, &value, __ATOMIC_RELAXED);
    return value;
}

}  // namespace

Frame imageFrame() {
    if (fitsTheFixedBuffer(imageWidth, imageHeight)) {
        return Frame{&frameBuffer[0][0], &fixedRays[0][0], maxImageSize, imageWidth, imageHeight};
    }
    // setImageSize made the buffers for this size.
    if (largeWidth != imageWidth || largeHeight != imageHeight) std::abort();
    return Frame{largePixels.data(), largeRays.get(), imageHeight, imageWidth, imageHeight};
}

size_t pictureBufferBytes(int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t rows = static_cast<size_t>(height) * bytesPerRow + static_cast<size_t>(width) * encodedBytesPerPixel;
    if (fitsTheFixedBuffer(width, height)) return rows;
    return pixels * (sizeof(Color) + sizeof(std::atomic<uint16_t>)) + rows;
}

bool setImageSize(int width, int height) {
    if (!fitsTheFixedBuffer(width, height) && (width != largeWidth || height != largeHeight)) {
        try {
            const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
            std::vector<Color> frame(pixels, Color(0.0, 0.0, 0.0, 1.0));
            std::unique_ptr<std::atomic<uint16_t>[]> rays(new std::atomic<uint16_t>[pixels]());
            largePixels = std::move(frame);
            largeRays = std::move(rays);
            largeWidth = width;
            largeHeight = height;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (fitsTheFixedBuffer(width, height)) {
        // A larger picture's buffers are no longer needed.
        std::vector<Color>().swap(largePixels);
        largeRays.reset();
        largeWidth = largeHeight = 0;
    }
    imageWidth = width;
    imageHeight = height;
    return true;
}

void premultiplyFrame() {
    const Frame frame = imageFrame();
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            Color p = loadPixel(frame, x, y);
            p.premultiply();
            storePixel(frame, x, y, p);
        }
    }
}

void storePixel(const Frame& frame, int x, int y, const Color& c) {
    Color& p = frame.pixels[frame.index(x, y)];
    storeComponent(p.r, c.r);
    storeComponent(p.g, c.g);
    storeComponent(p.b, c.b);
    storeComponent(p.alpha, c.alpha);
}

Color loadPixel(const Frame& frame, int x, int y) {
    Color& p = frame.pixels[frame.index(x, y)];
    Color c;
    c.r = loadComponent(p.r);
    c.g = loadComponent(p.g);
    c.b = loadComponent(p.b);
    c.alpha = loadComponent(p.alpha);
    return c;
}

void storePixel(int x, int y, const Color& c) { storePixel(imageFrame(), x, y, c); }
Color loadPixel(int x, int y) { return loadPixel(imageFrame(), x, y); }

void resetRenderState() {
    // The whole fixed frame buffer goes black, not only the last image's part.
    setImageSize(maxImageSize, maxImageSize);
    restartRender();
    setImageSize(defaultImageSize, defaultImageSize);
    renderWorkers = 1;
    windowShown = false;
    redisplayRequested = false;
}

void restartRender() {
    const Frame frame = imageFrame();
    for (int x = 0; x < frame.width; ++x) {
        for (int y = 0; y < frame.height; ++y) storePixel(frame, x, y, Color(0.0, 0.0, 0.0, 1.0));
    }
    blockSize = 8;
    currentRow = -1;
    antialiasing = false;
    pixelsDone = 0;
    ++renderGeneration;
    redisplayRequested = true;
}
