#include "render/render_state.h"

#include <atomic>

#include "util/startup_table.h"

int imageWidth = defaultImageSize;
int imageHeight = defaultImageSize;

namespace {

StartupTable<Color[maxImageSize][maxImageSize]> frameStorage;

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
std::atomic<uint16_t> pixelRays[maxImageSize][maxImageSize];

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

void premultiplyFrame() {
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            Color p = loadPixel(x, y);
            p.premultiply();
            storePixel(x, y, p);
        }
    }
}

Frame imageFrame() { return Frame{frameBuffer, imageWidth, imageHeight}; }

void storePixel(int x, int y, const Color& c, Color (*pixels)[maxImageSize]) {
    Color& p = pixels[x][y];
    storeComponent(p.r, c.r);
    storeComponent(p.g, c.g);
    storeComponent(p.b, c.b);
    storeComponent(p.alpha, c.alpha);
}

Color loadPixel(int x, int y, Color (*pixels)[maxImageSize]) {
    Color& p = pixels[x][y];
    Color c;
    c.r = loadComponent(p.r);
    c.g = loadComponent(p.g);
    c.b = loadComponent(p.b);
    c.alpha = loadComponent(p.alpha);
    return c;
}

void resetRenderState() {
    // The whole frame buffer goes black, not only the last image's part.
    imageWidth = imageHeight = maxImageSize;
    restartRender();
    imageWidth = defaultImageSize;
    imageHeight = defaultImageSize;
    renderWorkers = 1;
    windowShown = false;
    redisplayRequested = false;
}

void restartRender() {
    for (int x = 0; x < imageWidth; ++x) {
        for (int y = 0; y < imageHeight; ++y) storePixel(x, y, Color(0.0, 0.0, 0.0, 1.0));
    }
    blockSize = 8;
    currentRow = -1;
    antialiasing = false;
    pixelsDone = 0;
    ++renderGeneration;
    redisplayRequested = true;
}
