#include "render/render_state.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

int imageWidth = defaultImageSize;
int imageHeight = defaultImageSize;

namespace {

// The picture's buffers, sized to it, made by setImageSize (or by the first
// imageFrame after the size was set by hand, as tests do).
std::mutex bufferMutex;
std::vector<Color> pixels;
std::unique_ptr<std::atomic<uint16_t>[]> rays;
int bufferWidth = 0;
int bufferHeight = 0;

// What the render and the encoders keep per pixel row besides the frame:
// the anti-aliasing pass's progress per row, an encoded row of text.
constexpr size_t bytesPerRow = sizeof(std::atomic<int>);
constexpr size_t encodedBytesPerPixel = 12;

// Makes the buffers for a picture of width × height, black; false, with
// nothing changed, when there is no memory for them. Under bufferMutex.
bool makeBuffers(int width, int height) {
    if (width == bufferWidth && height == bufferHeight) return true;
    try {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<Color> frame(count, Color(0.0, 0.0, 0.0, 1.0));
        std::unique_ptr<std::atomic<uint16_t>[]> costs(new std::atomic<uint16_t>[count]());
        pixels = std::move(frame);
        rays = std::move(costs);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bufferWidth = width;
    bufferHeight = height;
    return true;
}

}  // namespace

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
    const std::lock_guard<std::mutex> lock(bufferMutex);
    // A size set by hand (tests) is small: no memory for it is a fault.
    if (!makeBuffers(imageWidth, imageHeight)) std::abort();
    return Frame{pixels.data(), rays.get(), imageHeight, imageWidth, imageHeight};
}

size_t pictureBufferBytes(int width, int height) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t rows = static_cast<size_t>(height) * bytesPerRow + static_cast<size_t>(width) * encodedBytesPerPixel;
    return count * (sizeof(Color) + sizeof(std::atomic<uint16_t>)) + rows;
}

bool setImageSize(int width, int height) {
    {
        const std::lock_guard<std::mutex> lock(bufferMutex);
        if (!makeBuffers(width, height)) return false;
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
    setImageSize(defaultImageSize, defaultImageSize);
    restartRender();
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
